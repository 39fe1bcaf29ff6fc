#pragma once

#include <QString>

// Whether an application is running, by its bundle identifier ("com.spotify.client"). Main thread.
class RunningApplications
{
public:
    virtual ~RunningApplications() = default;
    virtual bool isRunning(const QString &bundleIdentifier) = 0;
};
