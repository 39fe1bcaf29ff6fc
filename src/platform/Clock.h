// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <functional>
#include <memory>

// A scheduled callback. Destroying the handle cancels it; a cancelled task never runs.
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Time and timers for the program objects, injected so tests can drive time by hand.
class Clock
{
public:
    enum class Precision { precise, coarse };

    virtual ~Clock() = default;

    // Monotonic seconds since an arbitrary origin.
    virtual double now() const = 0;
    // Wall-clock time, for values that are shown as times of day or compared with "now" later.
    virtual QDateTime currentDateTime() const = 0;

    virtual std::unique_ptr<ClockTimer> singleShot(double seconds, std::function<void()> callback) = 0;
    // Repeats every `seconds` until cancelled; the first call comes one interval from now.
    virtual std::unique_ptr<ClockTimer> repeating(double seconds, std::function<void()> callback,
                                                  Precision precision = Precision::precise) = 0;
};
