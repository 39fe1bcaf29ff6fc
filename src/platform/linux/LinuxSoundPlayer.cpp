// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxSoundPlayer.h"

#include "sound/SoundModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QStandardPaths>
#include <cstdlib>
#include <utility>

namespace {

// The sounds the program asks for, by the freedesktop theme's names for the same moments.
QString themeName(const QString &name)
{
    if (name == QLatin1String("Glass"))
        return QStringLiteral("complete");
    return {};
}

} // namespace

LinuxSoundPlayer::LinuxSoundPlayer(QStringList moduleDirs, QObject *parent)
    : QObject(parent)
    , m_moduleDirs(std::move(moduleDirs))
{
}

LinuxSoundPlayer::~LinuxSoundPlayer() = default;

QString LinuxSoundPlayer::soundFile(const QString &name)
{
    const QString theme = themeName(name);
    if (theme.isEmpty())
        return {};
    // $XDG_DATA_HOME first, then $XDG_DATA_DIRS, as the sound theme lookup goes.
    for (const char *extension : {".oga", ".ogg", ".wav"}) {
        QString found = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation,
            QStringLiteral("sounds/freedesktop/stereo/") + theme + QLatin1String(extension));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QStringList LinuxSoundPlayer::defaultModuleDirs()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    // PELLORI_SOUND_MODULE_DIR is the library folder relative to the binary's, so an install under
    // any prefix finds its own module.
    return {QDir::cleanPath(bin.filePath(QLatin1String(PELLORI_SOUND_MODULE_DIR))), bin.path()};
}

QMediaPlayer *LinuxSoundPlayer::mediaPlayer() const
{
    return m_module ? m_module->mediaPlayer() : nullptr;
}

// Loaded once: a module that is missing or does not load stays so while the program runs (it is
// installed with it), and a failed search on every countdown's end would only repeat itself.
SoundFilePlayer *LinuxSoundPlayer::module()
{
    if (m_loadTried)
        return m_module.get();
    m_loadTried = true;
    QString error = QStringLiteral("no %1 in %2").arg(QStringLiteral(PELLORI_SOUND_MODULE_FILE),
                                                      m_moduleDirs.join(QLatin1Char(':')));
    for (const QString &dir : m_moduleDirs) {
        const QString path = QDir(dir).filePath(QStringLiteral(PELLORI_SOUND_MODULE_FILE));
        if (!QFile::exists(path))
            continue;
        // The library stays loaded after the QLibrary goes: the player's code lives in it.
        QLibrary library(path);
        if (const auto create = reinterpret_cast<CreateSoundFilePlayer>(library.resolve(kCreateSoundFilePlayer))) {
            m_module.reset(create());
            return m_module.get();
        }
        error = library.errorString();
    }
    if (std::getenv("PELLORI_DEBUG"))
        qDebug("sound module not loaded: %s", qPrintable(error));
    return nullptr;
}

void LinuxSoundPlayer::play(const QString &name)
{
    const QString file = soundFile(name);
    if (file.isEmpty()) {
        // Installed without its Recommends, the end of a countdown is silent: say why.
        if (std::getenv("PELLORI_DEBUG"))
            qDebug("sound file not found: %s", qPrintable(name));
        return;
    }
    if (SoundFilePlayer *player = module())
        player->play(file);
}
