#pragma once

#include "platform/RunningApplications.h"

#include <QDBusConnection>

// A music player counts as running while its MPRIS name is on the session bus.
class LinuxRunningApplications : public RunningApplications
{
public:
    explicit LinuxRunningApplications(const QDBusConnection &connection = QDBusConnection::sessionBus());
    bool isRunning(const QString &bundleIdentifier) override;

private:
    QDBusConnection m_connection;
};
