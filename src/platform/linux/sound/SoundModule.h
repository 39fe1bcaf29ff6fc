// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QMediaPlayer;

// What the sound module gives the program: a player of sound files, made by one C function that
// LinuxSoundPlayer finds by name, so only the module links Qt Multimedia and its audio libraries
// are mapped on the first sound, not at start-up.
class SoundFilePlayer
{
public:
    virtual ~SoundFilePlayer() = default;
    // Starts the file once and returns at once; silence when there is no audio output.
    virtual void play(const QString &file) = 0;
    // The player of the last sound, for tests; null until a sound could start.
    virtual QMediaPlayer *mediaPlayer() const = 0;
};

using CreateSoundFilePlayer = SoundFilePlayer *(*)();
inline constexpr char kCreateSoundFilePlayer[] = "pellori_create_sound_player";
