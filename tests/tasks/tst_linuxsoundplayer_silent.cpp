#include "platform/linux/LinuxSoundPlayer.h"

#include <QDir>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QTest>

// With no audio server and no device, the sound is silence: no player, no warning.
class LinuxSoundPlayerSilentTest : public QObject
{
    Q_OBJECT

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

    void glassPlaysNothingAndSaysNothing()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        LinuxSoundPlayer player;
        player.play(QStringLiteral("Glass"));
        player.play(QStringLiteral("Glass"));
        QVERIFY(!player.mediaPlayer());
    }
};

QTEST_GUILESS_MAIN(LinuxSoundPlayerSilentTest)
#include "tst_linuxsoundplayer_silent.moc"
