// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "music/MusicController.h"
#include "platform/linux/LinuxMprisPlayers.h"
#include "platform/linux/LinuxRunningApplications.h"
#include "platform/linux/LinuxScriptRunner.h"
#include "support/FakeMusicPorts.h"
#include "support/ManualClock.h"

// The music controller over the real Linux runner and lookup on the test's bus, on a manual
// clock and without artwork.
struct BusMusic {
    ManualClock clock;
    LinuxMprisPlayers players;
    LinuxRunningApplications applications{players};
    LinuxScriptRunner runner{players};
    NoArtwork artwork;
    MusicController music{clock, applications, runner, artwork};
};
