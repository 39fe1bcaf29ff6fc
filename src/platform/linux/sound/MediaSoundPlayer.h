// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SoundModule.h"

#include <memory>

class QAudioOutput;

// Sound files played with Qt Multimedia. The player is made on the first sound that can play, so
// a desktop without audio never opens a media pipeline.
class MediaSoundPlayer : public SoundFilePlayer
{
public:
    MediaSoundPlayer();
    ~MediaSoundPlayer() override;

    void play(const QString &file) override;
    QMediaPlayer *mediaPlayer() const override { return m_player.get(); }

private:
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};
