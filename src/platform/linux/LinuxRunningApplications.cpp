/*
 * Passes the running check on to the player list, which must outlive this object.
 */
#include "LinuxRunningApplications.h"

#include "LinuxMprisPlayers.h"

LinuxRunningApplications::LinuxRunningApplications(const LinuxMprisPlayers &players) : m_players(players) {}

bool LinuxRunningApplications::isRunning(const QString &bundleIdentifier)
{
    return m_players.isRunning(bundleIdentifier);
}
