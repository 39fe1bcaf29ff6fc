#include "LinuxSoundPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The sounds the program asks for, by the freedesktop theme's names for the same moments.
QString themeName(const QString &name)
{
    if (name == QLatin1String("Glass"))
        return QStringLiteral("complete");
    return {};
}

} // namespace

LinuxSoundPlayer::LinuxSoundPlayer(QObject *parent) : QObject(parent) {}

LinuxSoundPlayer::~LinuxSoundPlayer() = default;

QString LinuxSoundPlayer::soundFile(const QString &name)
{
    const QString theme = themeName(name);
    if (theme.isEmpty())
        return {};
    // $XDG_DATA_HOME first, then $XDG_DATA_DIRS, as the sound theme lookup goes.
    for (const char *extension : {".oga", ".ogg", ".wav"}) {
        const QString found = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation,
            QStringLiteral("sounds/freedesktop/stereo/") + theme + QLatin1String(extension));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void LinuxSoundPlayer::play(const QString &name)
{
    const QString file = soundFile(name);
    if (file.isEmpty())
        return;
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
