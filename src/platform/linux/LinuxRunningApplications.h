#pragma once

#include "platform/RunningApplications.h"

class LinuxMprisPlayers;

// A music player counts as running while its MPRIS name is on the session bus.
class LinuxRunningApplications : public RunningApplications
{
public:
    explicit LinuxRunningApplications(const LinuxMprisPlayers &players);
    bool isRunning(const QString &bundleIdentifier) override;

private:
    const LinuxMprisPlayers &m_players;
};
