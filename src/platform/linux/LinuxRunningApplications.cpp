#include "LinuxRunningApplications.h"

#include "LinuxMprisPlayers.h"

LinuxRunningApplications::LinuxRunningApplications(const QDBusConnection &connection) : m_connection(connection) {}

bool LinuxRunningApplications::isRunning(const QString &bundleIdentifier)
{
    return !LinuxMprisPlayers::busName(m_connection, bundleIdentifier).isEmpty();
}
