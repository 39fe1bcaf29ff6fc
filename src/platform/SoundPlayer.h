// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Plays the desktop's system sounds by the names the program uses ("Glass").
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound once and returns at once; silence when it cannot play.
    virtual void play(const QString &name) = 0;
};
