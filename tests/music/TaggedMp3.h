// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtEndian>

// A silent MP3 whose ID3v2.3 tag names its title and artist and carries a front cover, for
// players that show a file's embedded picture. Every frame is MPEG-1 Layer III, 32 kHz, 32 kbit/s,
// mono, with empty side information: decoders play it as silence.
namespace TaggedMp3 {

inline QByteArray be32(quint32 v)
{
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}

inline QByteArray frame(const char *id, const QByteArray &body)
{
    return QByteArray(id, 4) + be32(quint32(body.size())) + QByteArray(2, 0) + body;
}

inline QByteArray make(const QByteArray &title, const QByteArray &artist, const QByteArray &png, int seconds)
{
    const QByteArray latin1(1, '\0');
    const QByteArray frames = frame("TIT2", latin1 + title) + frame("TPE1", latin1 + artist)
        // encoding, MIME type, picture type 3 (front cover), empty description, the picture
        + frame("APIC", latin1 + "image/png" + '\0' + '\3' + '\0' + png);
    const quint32 size = quint32(frames.size());
    QByteArray syncsafe(4, 0);
    for (int i = 0; i < 4; ++i)
        syncsafe[3 - i] = char((size >> (7 * i)) & 0x7f);
    QByteArray mp3 = QByteArray("ID3\x03\x00\x00", 6) + syncsafe + frames;

    // 144 * 32000 / 32000 bytes a frame, 1152 samples: 36 ms.
    QByteArray audioFrame(144, 0);
    audioFrame[0] = char(0xff);
    audioFrame[1] = char(0xfb);
    audioFrame[2] = char(0x18);
    audioFrame[3] = char(0xc0);
    const int count = seconds * 1000 / 36;
    mp3.reserve(mp3.size() + count * audioFrame.size());
    for (int i = 0; i < count; ++i)
        mp3 += audioFrame;
    return mp3;
}

} // namespace TaggedMp3
