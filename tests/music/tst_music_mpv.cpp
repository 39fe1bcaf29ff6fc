#include "TestPlayers.h"

#include "platform/linux/LinuxMprisPlayers.h"
#include "platform/linux/LinuxRunningApplications.h"
#include "platform/linux/LinuxScriptRunner.h"
#include "music/MusicController.h"
#include "platform/ArtworkLoader.h"
#include "support/FakeMusicPorts.h"
#include "support/ManualClock.h"

#include <QDBusArgument>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A real player: mpv with its MPRIS plugin, playing a tagged file on a private bus.
class TestMusicMpv : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
        QVERIFY2(QFile::exists(mpvMprisPlugin()), "needs mpv-mpris");
        QVERIFY(m_dir.isValid());
        const QString tone = writeTone(m_dir, 30);
        QVERIFY(!tone.isEmpty());
        QVERIFY(startMpvPlaying(m_mpv, tone));
    }

    void statusReplyCarriesTheTags()
    {
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const ScriptResult result = runner.run(MusicScripts::statusScript(MusicController::Source::appleMusic));
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        QVERIFY(result.text);
        const QStringList fields = result.text->split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 7);
        QCOMPARE(fields[0], QStringLiteral("playing"));
        QCOMPARE(fields[1], kToneTitle);
        QCOMPARE(fields[2], kToneArtist);
        QCOMPARE(fields[3], QString());
        bool ok = false;
        const double position = fields[4].toDouble(&ok);
        QVERIFY(ok);
        QVERIFY(position >= 0 && position <= 30);
        QCOMPARE(fields[5], QStringLiteral("30.000"));
        QVERIFY(fields[6] == QLatin1String("true") || fields[6] == QLatin1String("false"));
    }

    void controllerPausesAndResumes()
    {
        ManualClock clock;
        LinuxMprisPlayers players;
        LinuxRunningApplications applications(players);
        LinuxScriptRunner runner(players);
        NoArtwork artwork;
        MusicController music(clock, applications, runner, artwork);
        QSignalSpy tracks(&music, &MusicController::trackChanged);

        music.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(tracks.count(), 1, 20000);
        QVERIFY(music.track());
        QCOMPARE(music.track()->source, MusicController::Source::appleMusic);
        QCOMPARE(music.title(), kToneTitle);
        QCOMPARE(music.artist(), kToneArtist);
        QCOMPARE(music.duration(), 30.0);
        QVERIFY(music.isPlaying());

        music.playPause();
        QTRY_COMPARE_WITH_TIMEOUT(m_mpv.status(),
                                  QStringLiteral("Paused"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(clock.pendingTimers(), 1, 20000);
        clock.advance(0.2); // the refresh after the command
        QTRY_COMPARE_WITH_TIMEOUT(tracks.count(), 2, 20000);
        QVERIFY(music.track());
        QVERIFY(!music.isPlaying());

        music.playPause();
        QTRY_COMPARE_WITH_TIMEOUT(m_mpv.status(),
                                  QStringLiteral("Playing"), 20000);
    }

    void cleanupTestCase() { m_mpv.stop(); }

private:
    QTemporaryDir m_dir;
    BusPlayer m_mpv;
};

QTEST_GUILESS_MAIN(TestMusicMpv)
#include "tst_music_mpv.moc"
