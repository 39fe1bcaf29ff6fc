// SPDX-License-Identifier: GPL-3.0-or-later
// A player's status reply: any text parses without harm into a track whose time texts are sane,
// and the track, written back as a reply, parses to the same track.
#include "FuzzCheck.h"
#include "music/MusicController.h"
#include "music/MusicTimeline.h"

#include <QRegularExpression>
#include <cmath>

namespace {

using Source = MusicController::Source;

void checkTimeText(double seconds, const QByteArray &input)
{
    static const QRegularExpression sane(QStringLiteral("^[0-9]{1,4}:[0-5][0-9]$"));
    const QString text = MusicTimeline::timeText(seconds);
    FUZZ_CHECK(sane.match(text).hasMatch(), seconds << text << input.toHex());
}

QString reply(const MusicController::Track &track)
{
    const double duration = track.source == Source::spotify ? track.duration * 1000.0 : track.duration;
    return QStringList{track.isPlaying ? QStringLiteral("playing") : QStringLiteral("paused"), track.title,
                       track.artist, track.artworkURL ? track.artworkURL->toString(QUrl::FullyEncoded) : QString(),
                       QString::number(track.position, 'g', 17), QString::number(duration, 'g', 17),
                       track.isShuffling ? QStringLiteral("true") : QStringLiteral("false")}
        .join(QLatin1Char('\t'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const Source source = data[0] % 2 ? Source::spotify : Source::appleMusic;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const auto track = MusicController::parseStatusReply(source, QString::fromUtf8(bytes));
    if (!track)
        return 0;
    FUZZ_CHECK(std::isfinite(track->position) && std::isfinite(track->duration), bytes.toHex());
    checkTimeText(track->position, bytes);
    checkTimeText(track->duration, bytes);
    const QDateTime at = QDateTime::fromSecsSinceEpoch(0);
    for (const qint64 later : {qint64(0), qint64(1500), qint64(1) << 50}) {
        MusicController::Track sampled = *track;
        sampled.sampledAt = at;
        checkTimeText(MusicTimeline::elapsedAt(sampled, at.addMSecs(later)), bytes);
    }

    const auto again = MusicController::parseStatusReply(source, reply(*track));
    FUZZ_CHECK(again, bytes.toHex() << reply(*track));
    MusicController::Track expected = *track;
    // Spotify gives milliseconds: the length is exact only up to the last bit of a double.
    if (source == Source::spotify && again->duration != expected.duration
        && std::abs(again->duration - expected.duration) <= std::abs(expected.duration) * 1e-15)
        expected.duration = again->duration;
    // A cover address need not come back in the same form, only to the same address.
    const auto address = [](const MusicController::Track &t) {
        return t.artworkURL ? t.artworkURL->toString(QUrl::FullyEncoded) : QString();
    };
    FUZZ_CHECK(address(*again) == address(expected), bytes.toHex() << reply(*track));
    MusicController::Track got = *again;
    got.artworkURL = expected.artworkURL;
    FUZZ_CHECK(got == expected, bytes.toHex() << reply(*track));
    return 0;
}
