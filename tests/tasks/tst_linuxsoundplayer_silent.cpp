// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxSoundPlayer.h"

#include <QDir>
#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QTest>

// With no audio server and no device, or without the sound module, the sound is silence: no
// player, no warning, no crash.
class LinuxSoundPlayerSilentTest : public QObject
{
    Q_OBJECT

private:
    static bool moduleMapped()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return false;
        return maps.readAll().contains("/pellori-sound");
    }

private slots:
    void initTestCase()
    {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QVERIFY2(runtime.startsWith(QDir::tempPath()), "needs the test's own runtime folder");
        // Nothing listens there, and a client never spawns a server of its own.
        qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + runtime + QStringLiteral("/no-server")));
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(runtime + QStringLiteral("/no-client.conf")));
        if (!QMediaDevices::audioOutputs().isEmpty())
            QSKIP("this machine has an audio output without a server");
    }

    void glassPlaysNothingAndSaysNothing_data()
    {
        QTest::addColumn<QString>("moduleDir");
        QTest::addColumn<bool>("loads");
        QTest::newRow("no module") << QDir::tempPath() + QStringLiteral("/no-sound-module") << false;
        QTest::newRow("no audio device") << QStringLiteral(SOUND_MODULE_DIR) << true;
    }

    void glassPlaysNothingAndSaysNothing()
    {
        QFETCH(QString, moduleDir);
        QFETCH(bool, loads);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        LinuxSoundPlayer player({moduleDir});
        // A sound the theme does not have loads nothing.
        player.play(QStringLiteral("Sosumi"));
        QVERIFY(!moduleMapped());
        player.play(QStringLiteral("Glass"));
        player.play(QStringLiteral("Glass"));
        QVERIFY(!player.mediaPlayer());
        QCOMPARE(moduleMapped(), loads);
    }

    // Installed without the sound theme: silence, and one debug line that says why.
    void missingThemeFileIsADebugLine()
    {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME"), dataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", QFile::encodeName(runtime + QStringLiteral("/no-data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(runtime + QStringLiteral("/no-data-dirs")));
        QVERIFY(LinuxSoundPlayer::soundFile(QStringLiteral("Glass")).isEmpty());
        LinuxSoundPlayer player({QStringLiteral(SOUND_MODULE_DIR)});
        qputenv("PELLORI_DEBUG", "");
        QTest::ignoreMessage(QtDebugMsg, "sound file not found: Glass");
        player.play(QStringLiteral("Glass"));
        qunsetenv("PELLORI_DEBUG");
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        player.play(QStringLiteral("Glass"));
        qputenv("XDG_DATA_HOME", dataHome);
        qputenv("XDG_DATA_DIRS", dataDirs);
        // Nothing to play loads nothing.
        QVERIFY(!player.mediaPlayer());
    }
};

QTEST_GUILESS_MAIN(LinuxSoundPlayerSilentTest)
#include "tst_linuxsoundplayer_silent.moc"
