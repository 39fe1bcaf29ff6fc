// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <chrono>
#include <optional>

// Reads the CLIPBOARD selection over an X connection of its own, so that it can run off the main
// thread: Qt's clipboard waits for the owner on the main loop. Each wait for the owner ends after
// `silence` without an answer, all of them by `total`, and every one as soon as `cancelFd`
// becomes readable. A long transfer that keeps coming is not cut short by the silence limit.
class X11SelectionReader
{
public:
    using Clock = std::chrono::steady_clock;

    X11SelectionReader(std::chrono::milliseconds silence, std::chrono::milliseconds total, int cancelFd);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader &) = delete;
    X11SelectionReader &operator=(const X11SelectionReader &) = delete;

    // The names of the targets the owner offers; none when there is no owner or it did not answer.
    std::optional<QList<QByteArray>> targets();
    // The owner's value for one target. None when it did not answer, refused, or the value is
    // longer than `maximumBytes` (what comes beyond is not kept).
    std::optional<QByteArray> value(const QByteArray &target, qsizetype maximumBytes);

private:
    using Match = bool (*)(const xcb_generic_event_t *event, const X11SelectionReader &reader);
    xcb_generic_event_t *waitFor(Match match);
    bool convert(quint32 target);
    quint32 intern(const QByteArray &name);

    std::chrono::milliseconds m_silence;
    Clock::time_point m_end;
    int m_cancelFd;
    xcb_connection_t *m_connection = nullptr;
    quint32 m_window = 0;
    quint32 m_clipboard = 0;
    quint32 m_property = 0;
    quint32 m_incr = 0;
    quint32 m_target = 0;
};
