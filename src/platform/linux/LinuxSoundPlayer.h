#pragma once

#include "platform/SoundPlayer.h"

#include <QObject>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

// System sounds from the freedesktop sound theme, played with Qt Multimedia. The player is made
// on the first sound that can play, so a desktop without audio never opens a media pipeline.
class LinuxSoundPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT
public:
    explicit LinuxSoundPlayer(QObject *parent = nullptr);
    ~LinuxSoundPlayer() override;

    void play(const QString &name) override;

    // The theme file that stands for a program sound name; empty when there is none.
    static QString soundFile(const QString &name);
    // The player of the last sound, for tests; null until a sound could start.
    QMediaPlayer *mediaPlayer() const { return m_player.get(); }

private:
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};
