// SPDX-License-Identifier: GPL-3.0-or-later
#include "MediaSoundPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

MediaSoundPlayer::MediaSoundPlayer() = default;

MediaSoundPlayer::~MediaSoundPlayer() = default;

void MediaSoundPlayer::play(const QString &file)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    if (!m_player) {
        m_output = std::make_unique<QAudioOutput>();
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_output.get());
    }
    // The default output may have changed since the last sound.
    m_output->setDevice(device);
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(file));
    m_player->play();
}

// The one symbol the module exports (everything else is hidden).
extern "C" Q_DECL_EXPORT SoundFilePlayer *pellori_create_sound_player()
{
    return new MediaSoundPlayer;
}
