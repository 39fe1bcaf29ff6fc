// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SoundPlayer.h"

#include <QStringList>

// Remembers the sounds asked for instead of playing them.
class FakeSoundPlayer : public SoundPlayer
{
public:
    QStringList played;
    void play(const QString &name) override { played.append(name); }
};
