// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxRunningApplications.h"

#include "LinuxMprisPlayers.h"

// Answers whether a player runs by asking the shared LinuxMprisPlayers, and relays its
// playersChanged signal to at most one handler.
LinuxRunningApplications::LinuxRunningApplications(const LinuxMprisPlayers &players) : m_players(players) {}

// The connection's context is m_players, not this object, so it would outlive this object if not
// cut here.
LinuxRunningApplications::~LinuxRunningApplications() { QObject::disconnect(m_connection); }

bool LinuxRunningApplications::isRunning(const QString &bundleIdentifier)
{
    return m_players.isRunning(bundleIdentifier);
}

bool LinuxRunningApplications::setChangeHandler(Changed changed)
{
    QObject::disconnect(m_connection);
    if (changed)
        m_connection = QObject::connect(&m_players, &LinuxMprisPlayers::playersChanged, &m_players,
                                        [changed = std::move(changed)] { changed(); });
    return true;
}
