// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtClock.h"

#include <QTimer>
#include <cmath>

namespace {

// Implements the clock on Qt: each scheduled callback is a heap object that owns its QTimer, so
// dropping the handle destroys the timer and with it the pending call. Both factory methods build
// the same class and differ only in repetition and timer type.
class QtClockTimer : public ClockTimer
{
public:
    QtClockTimer(double seconds, bool repeat, Qt::TimerType type, std::function<void()> callback)
        : m_callback(std::move(callback))
    {
        m_timer.setSingleShot(!repeat);
        m_timer.setTimerType(type);
        // QTimer takes whole milliseconds: 1.0 / 60 s is 16.67 and becomes 17. A negative delay is
        // raised to 0, which fires on the next pass of the event loop.
        m_timer.setInterval(std::max(0, int(std::lround(seconds * 1000.0))));
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Copy first: the callback may destroy this timer.
            auto callback = m_callback;
            callback();
        });
        m_timer.start();
    }
    void cancel() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_callback;
};

} // namespace

// now() counts from this start, so it must happen before the first reading.
QtClock::QtClock() { m_elapsed.start(); }

double QtClock::now() const { return double(m_elapsed.nsecsElapsed()) / 1e9; }

QDateTime QtClock::currentDateTime() const { return QDateTime::currentDateTime(); }

std::unique_ptr<ClockTimer> QtClock::singleShot(double seconds, std::function<void()> callback)
{
    return std::make_unique<QtClockTimer>(seconds, false, Qt::PreciseTimer, std::move(callback));
}

std::unique_ptr<ClockTimer> QtClock::repeating(double seconds, std::function<void()> callback, Precision precision)
{
    return std::make_unique<QtClockTimer>(seconds, true,
                                          precision == Precision::precise ? Qt::PreciseTimer : Qt::CoarseTimer,
                                          std::move(callback));
}
