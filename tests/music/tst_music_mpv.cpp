// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusMusic.h"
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
        // startMpvPlaying hands back a failure text that is empty on success, and a failure here
        // keeps Qt Test from running the test functions.
        const QString failure = startMpvPlaying(m_mpv, m_dir, 30);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void statusReplyCarriesTheTags()
    {
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const ScriptResult result = runner.run(MusicScripts::statusScript(MusicController::Source::appleMusic));
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        QVERIFY(result.text);
        const QStringList fields = result.text->split(QLatin1Char('\t'));
        // Seven tab-separated fields: state, title, artist, artwork address, position, length and
        // shuffle.
        QCOMPARE(fields.size(), 7);
        QCOMPARE(fields[0], QStringLiteral("playing"));
        QCOMPARE(fields[1], kToneTitle);
        QCOMPARE(fields[2], kToneArtist);
        QCOMPARE(fields[3], QString());
        bool ok = false;
        const double position = fields[4].toDouble(&ok);
        QVERIFY(ok);
        // The file keeps playing while the test runs, so the position is held to a range, not to
        // one value.
        QVERIFY(position >= 0 && position <= 30);
        // The 30 given to startMpvPlaying comes back as seconds with three decimals.
        QCOMPARE(fields[5], QStringLiteral("30.000"));
        QVERIFY(fields[6] == QLatin1String("true") || fields[6] == QLatin1String("false"));
    }

    void controllerPausesAndResumes()
    {
        BusMusic rig;
        MusicController &music = rig.music;
        // The spy has to exist before refresh(), or a signal sent early would go uncounted.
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
        // The state is read from mpv itself, so this proves the command arrived and not just that
        // the controller believes it did.
        QTRY_COMPARE_WITH_TIMEOUT(m_mpv.status(),
                                  QStringLiteral("Paused"), 20000);
        // The timer must be pending before the clock is advanced; moving the clock earlier would
        // miss it and the second trackChanged would not come.
        QTRY_COMPARE_WITH_TIMEOUT(rig.clock.pendingTimers(), 1, 20000);
        rig.clock.advance(0.2); // the refresh after the command
        QTRY_COMPARE_WITH_TIMEOUT(tracks.count(), 2, 20000);
        QVERIFY(music.track());
        QVERIFY(!music.isPlaying());

        music.playPause();
        QTRY_COMPARE_WITH_TIMEOUT(m_mpv.status(),
                                  QStringLiteral("Playing"), 20000);
    }

    void cleanupTestCase() { m_mpv.stop(); }

private:
    // Declared before m_mpv, so the directory is destroyed after the player object.
    QTemporaryDir m_dir;
    BusPlayer m_mpv;
};

QTEST_GUILESS_MAIN(TestMusicMpv)
#include "tst_music_mpv.moc"
