// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

#include <QElapsedTimer>

// The real clock: QTimer on the main loop; coarse timers let the system coalesce poll wake-ups.
class QtClock : public Clock
{
public:
    QtClock();
    double now() const override;
    QDateTime currentDateTime() const override;
    std::unique_ptr<ClockTimer> singleShot(double seconds, std::function<void()> callback) override;
    std::unique_ptr<ClockTimer> repeating(double seconds, std::function<void()> callback,
                                          Precision precision) override;

private:
    QElapsedTimer m_elapsed;
};
