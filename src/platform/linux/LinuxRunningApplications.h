// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RunningApplications.h"

#include <QMetaObject>

class LinuxMprisPlayers;

// A music player counts as running while its MPRIS name is on the session bus.
class LinuxRunningApplications : public RunningApplications
{
public:
    explicit LinuxRunningApplications(const LinuxMprisPlayers &players);
    ~LinuxRunningApplications() override;
    bool isRunning(const QString &bundleIdentifier) override;
    bool setChangeHandler(Changed changed) override;

private:
    const LinuxMprisPlayers &m_players;
    QMetaObject::Connection m_connection;
};
