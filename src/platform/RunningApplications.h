// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

// Whether an application is running, by its bundle identifier ("com.spotify.client"). Main thread.
class RunningApplications
{
public:
    virtual ~RunningApplications() = default;
    virtual bool isRunning(const QString &bundleIdentifier) = 0;

    using Changed = std::function<void()>;
    // Asks to be told when an application may have started or ended, so that nothing need look
    // while none runs. `changed` runs on the main thread soon after; it replaces the one given
    // before. False when this cannot tell: then only looking finds out.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): a sink, which overrides move from
    virtual bool setChangeHandler(Changed /*changed*/) { return false; }
};
