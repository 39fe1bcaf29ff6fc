// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SoundPlayer.h"

#include <QObject>
#include <QStringList>
#include <memory>

class QMediaPlayer;
class SoundFilePlayer;

// System sounds from the freedesktop sound theme. They are played by the sound module (Qt
// Multimedia), loaded on the first sound whose theme file exists: the program does not map the
// media libraries until then. Without the module there is silence.
class LinuxSoundPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT
public:
    // moduleDirs: where the sound module is looked for, in order.
    explicit LinuxSoundPlayer(QStringList moduleDirs = defaultModuleDirs(), QObject *parent = nullptr);
    ~LinuxSoundPlayer() override;

    void play(const QString &name) override;

    // The theme file that stands for a program sound name; empty when there is none.
    static QString soundFile(const QString &name);
    // The installed module's folder beside the program's, then the program's own folder (the
    // build tree's layout).
    static QStringList defaultModuleDirs();
    // The player of the last sound, for tests; null until a sound could start.
    QMediaPlayer *mediaPlayer() const;

private:
    SoundFilePlayer *module();

    QStringList m_moduleDirs;
    bool m_loadTried = false;
    std::unique_ptr<SoundFilePlayer> m_module;
};
