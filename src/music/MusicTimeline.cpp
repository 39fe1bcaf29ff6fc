// SPDX-License-Identifier: GPL-3.0-or-later
#include "MusicTimeline.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

// Turns the last sampled track position into a moving elapsed time and played fraction. Track
// changes, a new controller and the running flag each lead through updateTicker(), which starts or
// drops the repeating timer, and then update(), which recomputes both values and announces them.
// Between samples the position is extrapolated from the controller's clock, so no player is asked.
MusicTimeline::MusicTimeline(QObject *parent) : QObject(parent) {}

MusicTimeline::~MusicTimeline() = default;

QString MusicTimeline::timeText(double seconds)
{
    // A negative or broken position would read "0:-3"; such a time shows as the start. A player
    // may report any number: past 99 hours the text stops growing (and cannot overflow).
    constexpr double longest = 99 * 3600 + 59 * 60 + 59;
    // Capping before rounding keeps llround in range. 59.5 rounds to 60 and shows "1:00".
    const long long total = std::isfinite(seconds) && seconds > 0 ? std::llround(std::min(seconds, longest)) : 0;
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}

double MusicTimeline::elapsedAt(const MusicController::Track &track, const QDateTime &now)
{
    if (!track.isPlaying)
        return track.position;
    const double since = double(track.sampledAt.msecsTo(now)) / 1000.0;
    // Position 10 sampled 3 s ago gives 13, or 12 if the track lasts 12.
    return std::min(track.position + since, track.duration);
}

void MusicTimeline::setMusic(MusicController *music)
{
    if (m_music == music)
        return;
    disconnect(m_trackConnection);
    // The old ticker runs on the old controller's clock; left in place, updateTicker() could see
    // no change and keep it.
    m_ticker.reset();
    m_music = music;
    if (m_music)
        m_trackConnection = connect(m_music, &MusicController::trackChanged, this, [this] {
            updateTicker();
            update();
        });
    emit musicChanged();
    updateTicker();
    update();
}

void MusicTimeline::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
    updateTicker();
    update();
}

void MusicTimeline::updateTicker()
{
    const bool wanted = m_running && m_music && m_music->isPlaying();
    // An unchanged state keeps the current timer, so repeated track changes don't restart its
    // interval.
    if (wanted == isTicking())
        return;
    if (wanted)
        m_ticker = m_music->clock().repeating(interval, [this] { update(); });
    else
        m_ticker.reset();
    emit tickingChanged();
}

void MusicTimeline::update()
{
    double elapsed = 0;
    double fraction = 0;
    if (m_music && m_music->track()) {
        const MusicController::Track &track = *m_music->track();
        elapsed = elapsedAt(track, m_music->clock().currentDateTime());
        // An unknown length of 0 must not divide; 30 of 120 gives 0.25.
        fraction = track.duration > 0 ? std::clamp(elapsed / track.duration, 0.0, 1.0) : 0.0;
    }
    m_elapsed = elapsed;
    m_fraction = fraction;
    emit changed();
}
