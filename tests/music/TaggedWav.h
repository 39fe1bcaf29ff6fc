// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtEndian>

namespace TaggedWav {

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray le16(quint16 v)
{
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
// The size field holds the unpadded length, while an odd body gets one extra zero byte, because
// RIFF chunks start at even offsets. A 3-byte body is written with size 3 and takes 4 bytes.
inline QByteArray chunk(const char *id, QByteArray body)
{
    const quint32 size = quint32(body.size());
    if (body.size() % 2)
        body.append('\0');
    return QByteArray(id, 4) + le32(size) + body;
}

// A silent 8 kHz mono WAV whose LIST/INFO chunk names its title and artist.
inline QByteArray make(const QByteArray &title, const QByteArray &artist, int seconds)
{
    const quint32 rate = 8000;
    // PCM, one channel. At 8 bits a sample is one byte, so the byte rate equals the sample rate
    // and the block size is 1.
    const QByteArray format = le16(1) + le16(1) + le32(rate) + le32(rate) + le16(1) + le16(8);
    const QByteArray info = "INFO" + chunk("INAM", title + '\0') + chunk("IART", artist + '\0');
    // Unsigned 8-bit samples rest at 0x80, so that value is silence.
    const QByteArray body = "WAVE" + chunk("fmt ", format) + chunk("LIST", info)
        + chunk("data", QByteArray(int(rate) * seconds, char(0x80)));
    return "RIFF" + le32(quint32(body.size())) + body;
}

} // namespace TaggedWav
