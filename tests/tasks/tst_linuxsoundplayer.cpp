// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxSoundPlayer.h"

#include <QDir>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// Plays through a PulseAudio server of the test's own with a null sink, so the whole route
// (theme lookup, decoding, the audio server) runs as on a desktop.
class LinuxSoundPlayerTest : public QObject
{
    Q_OBJECT

private:
    // Runs from initTestCase() to cleanupTestCase(), shared by all tests in between.
    QProcess m_pulse;

    // Asks the server for its current playback streams. Blocks for up to 5 seconds and gives an
    // empty text when pactl cannot be started, so a caller polling for a stream just tries again.
    QString sinkInputs()
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
        pactl.waitForFinished(5000);
        return QString::fromUtf8(pactl.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // The server puts its socket in this folder. Outside the temporary folder it could be the
        // desktop session's own, so an unset or foreign path stops the test here.
        QVERIFY2(runtime.startsWith(QDir::tempPath()), "needs the test's own runtime folder");
        const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (pulse.isEmpty())
            QSKIP("pulseaudio is not installed; tst_linuxsoundplayer_silent covers the silent path");
        m_pulse.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -n leaves out the default startup script, so just the two modules named here are loaded.
        // Without daemonizing, the server stays a child that m_pulse can end, and an idle time of
        // -1 keeps it from exiting between tests.
        m_pulse.start(pulse, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                              QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--log-level=error"),
                              QStringLiteral("-L"), QStringLiteral("module-null-sink"),
                              QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix")});
        QVERIFY(m_pulse.waitForStarted());
        const QString socket = runtime + QStringLiteral("/pulse/native");
        // A started process is not yet a ready server: first the socket must appear, then Qt must
        // list the null sink as an output.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QMediaDevices::audioOutputs().isEmpty(), 10000);
    }

    void cleanupTestCase()
    {
        // The server may never have started, or may have ended by itself.
        if (m_pulse.state() != QProcess::NotRunning) {
            m_pulse.terminate();
            m_pulse.waitForFinished(5000);
        }
    }

    void glassIsTheThemesCompleteSound()
    {
        const QString file = LinuxSoundPlayer::soundFile(QStringLiteral("Glass"));
        QVERIFY(file.endsWith(QStringLiteral("/sounds/freedesktop/stereo/complete.oga")));
        QVERIFY(QFile::exists(file));
        QVERIFY(LinuxSoundPlayer::soundFile(QStringLiteral("Sosumi")).isEmpty());
    }

    void playsTheSoundToTheEnd()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // The module the build made, loaded as the program loads it.
        LinuxSoundPlayer player({QStringLiteral(SOUND_MODULE_DIR)});
        player.play(QStringLiteral("Glass"));
        // Fetched after play(), since a player that has found no sound to play has none, as
        // unknownSoundsAreSilent() shows.
        QMediaPlayer *media = player.mediaPlayer();
        QVERIFY(media);
        QSignalSpy errors(media, &QMediaPlayer::errorOccurred);

        QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, 10000);
        // The audio server has a stream from us while it plays.
        QTRY_VERIFY_WITH_TIMEOUT(sinkInputs().contains(QStringLiteral("Sink Input #")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::EndOfMedia, 10000);
        // In milliseconds.
        QVERIFY(media->duration() > 900);
        QCOMPARE(errors.count(), 0);

        // A second sound plays again with the same player.
        player.play(QStringLiteral("Glass"));
        // The same object, so the error spy still watches the second run.
        QCOMPARE(player.mediaPlayer(), media);
        // Waiting for the playing state first keeps the end-of-media status of the first run from
        // satisfying the next check.
        QTRY_COMPARE_WITH_TIMEOUT(media->playbackState(), QMediaPlayer::PlayingState, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::EndOfMedia, 10000);
        QCOMPARE(errors.count(), 0);
    }

    void unknownSoundsAreSilent()
    {
        LinuxSoundPlayer player({QStringLiteral(SOUND_MODULE_DIR)});
        player.play(QStringLiteral("Sosumi"));
        // The module folder is valid here, so the missing media player is due to the unknown name
        // alone.
        QVERIFY(!player.mediaPlayer());
    }
};

QTEST_GUILESS_MAIN(LinuxSoundPlayerTest)
#include "tst_linuxsoundplayer.moc"
