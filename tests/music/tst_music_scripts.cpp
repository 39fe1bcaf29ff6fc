/*
 * Checks the Linux side of the music ports, the script runner and the lookup of running
 * applications, against small MPRIS test players started on the session bus. The runner does not
 * interpret scripts: it recognises the exact texts that MusicScripts builds and turns them into
 * bus calls. One identifier stands for Spotify, the other for whichever other player
 * LinuxMprisPlayers chooses. Test players record the calls they receive, so a test can tell both
 * what was answered and who was asked. The last test puts the controller on top of the real parts.
 */
#include "BusMusic.h"
#include "TestPlayers.h"

#include "platform/linux/LinuxMprisPlayers.h"
#include "platform/linux/LinuxRunningApplications.h"
#include "platform/linux/LinuxScriptRunner.h"
#include "music/MusicController.h"
#include "platform/ArtworkLoader.h"
#include "support/FakeMusicPorts.h"
#include "support/ManualClock.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using Source = MusicController::Source;
using Command = MusicController::Command;

// Both types appear as columns in the test tables, alone or in a list, which QTest can carry only
// when they are registered.
Q_DECLARE_METATYPE(MusicController::Source)
Q_DECLARE_METATYPE(LinuxMprisPlayers::Candidate)

namespace {

const QString spotifyId = QStringLiteral("com.spotify.client");
const QString musicId = QStringLiteral("com.apple.Music");

} // namespace

// The Linux script runner and running-application lookup against MPRIS players on a private bus.
class TestMusicScripts : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each table row, so a missing bus is reported as such and
    // not as a strange failure further on.
    void init() { QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus"); }

    void lookupMapsTheTwoApplications()
    {
        // Created before any player is started, so what it learns later has to come from signals.
        // These arrive through the event loop, which is why the checks below wait and do not read
        // once.
        LinuxMprisPlayers players;
        LinuxRunningApplications applications(players);
        QVERIFY(!applications.isRunning(spotifyId));
        QVERIFY(!applications.isRunning(musicId));

        // Players that come and go are learnt from the bus's signals, not asked for.
        auto spotify = startTestPlayer(QStringLiteral("spotify"), {"--status", "Paused", "--title", "S"});
        QVERIFY(spotify);
        QTRY_VERIFY_WITH_TIMEOUT(applications.isRunning(spotifyId), 20000);
        QVERIFY(!applications.isRunning(musicId)); // Spotify is not "another" player
        QVERIFY(!applications.isRunning(QStringLiteral("org.example.Other")));

        // The name has an instance suffix, as players use when several copies may run. Any name
        // that is not Spotify's makes the Music identifier count as running.
        auto other = startTestPlayer(QStringLiteral("vlc.instance4242"), {"--status", "Paused", "--title", "V"});
        QVERIFY(other);
        QTRY_VERIFY_WITH_TIMEOUT(applications.isRunning(musicId), 20000);

        spotify->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!applications.isRunning(spotifyId), 20000);
        QVERIFY(applications.isRunning(musicId));

        // Players already there when the lookup begins are found too.
        LinuxMprisPlayers later;
        // Read at once, without an event loop: the constructor has already asked the bus which
        // players are there. Spotify has stopped by now, so it is not reported.
        QCOMPARE(later.others(), QStringList{other->busName()});
        QVERIFY(!later.hasSpotify());
    }

    void choiceAmongOtherPlayers_data()
    {
        using Candidate = LinuxMprisPlayers::Candidate;
        QTest::addColumn<QList<Candidate>>("candidates");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("chosen");
        // A candidate is its name, its status and the moment it was last paused, where a larger
        // number is more recent. Equal numbers make a tie, which the previous choice decides if it
        // is among the tied ones, and otherwise the first name.
        const Candidate playingB{"b", "Playing", 0}, pausedA{"a", "Paused", 0}, stoppedA{"a", "Stopped", 0};
        QTest::newRow("playing beats a paused one first by name")
            << QList<Candidate>{pausedA, playingB} << "" << "b";
        // The previous choice settles ties but does not outrank a better state, so the stopped
        // player loses its place to the playing one.
        QTest::newRow("playing beats a stopped one") << QList<Candidate>{stoppedA, playingB} << "a" << "b";
        // Pause times of 3, 7 and 5: the largest wins, so b is chosen although a comes first by
        // name.
        QTest::newRow("paused most recently")
            << QList<Candidate>{{"a", "Paused", 3}, {"b", "Paused", 7}, {"c", "Paused", 5}} << "" << "b";
        QTest::newRow("paused beats stopped") << QList<Candidate>{stoppedA, {"b", "Paused", 0}} << "" << "b";
        // An empty status ranks with "Stopped" and not below it, so the first name wins.
        QTest::newRow("one that did not answer counts as stopped")
            << QList<Candidate>{{"a", "", 0}, {"b", "Stopped", 0}} << "" << "a";
        QTest::newRow("two playing: the previous choice holds")
            << QList<Candidate>{{"a", "Playing", 0}, playingB} << "b" << "b";
        QTest::newRow("two playing, no previous: first by name")
            << QList<Candidate>{{"a", "Playing", 0}, playingB} << "" << "a";
        QTest::newRow("paused at the same time: the previous choice holds")
            << QList<Candidate>{pausedA, {"b", "Paused", 0}} << "b" << "b";
        QTest::newRow("all stopped: first by name") << QList<Candidate>{stoppedA, {"b", "Stopped", 0}} << "b" << "b";
        // The previous player is no longer among the candidates, so it is not returned; the result
        // is empty.
        QTest::newRow("none") << QList<Candidate>{} << "a" << "";
    }
    void choiceAmongOtherPlayers()
    {
        QFETCH(QList<LinuxMprisPlayers::Candidate>, candidates);
        QFETCH(QString, previous);
        QFETCH(QString, chosen);
        QCOMPARE(LinuxMprisPlayers::choose(candidates, previous), chosen);
    }

    // The status of "another player" comes from the one that plays, whichever name sorts first,
    // and commands go to that one; once it pauses it stays the one asked.
    void secondPlayerIsThePlayingOne()
    {
        // The names are picked so that the playing one sorts last. A choice by name alone would
        // take one of the other two.
        auto idle = startTestPlayer(QStringLiteral("audacious"), {"--status", "Stopped", "--title", "Idle"});
        auto paused = startTestPlayer(QStringLiteral("brasero"), {"--status", "Paused", "--title", "Paused"});
        auto playing = startTestPlayer(QStringLiteral("vlc.instance5"), {"--status", "Playing", "--title", "Playing"});
        QVERIFY(idle && paused && playing);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const QString status = MusicScripts::statusScript(Source::appleMusic);
        // Takes the second tab-separated field of a fresh status reply. An error or a missing text
        // becomes an empty title, which fails the comparison.
        auto title = [&] { return runner.run(status).text.value_or(QString()).section(QLatin1Char('\t'), 1, 1); };
        QCOMPARE(title(), QStringLiteral("Playing"));

        QVERIFY(!runner.run(MusicScripts::commandScript(Source::appleMusic, Command::playPause)).error);
        QCOMPARE(playing->calls(), QStringList{"PlayPause"});
        QVERIFY(paused->calls().isEmpty());
        // Both paused now: the one seen to pause is more recent than one found paused.
        QCOMPARE(title(), QStringLiteral("Playing"));
        // Asked twice, because asking also updates what is remembered about the players. The
        // choice must not drift to the other paused one on a later poll.
        QCOMPARE(title(), QStringLiteral("Playing"));

        playing->stop();
        // The departure is learnt from a bus signal, so the list needs the event loop to shrink to
        // two. Of those left, the paused player beats the stopped one.
        QTRY_COMPARE_WITH_TIMEOUT(players.others().size(), 2, 20000);
        QCOMPARE(title(), QStringLiteral("Paused"));
    }

    void statusReplies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("reply");

        // Times on the bus are in microseconds. The position of 12500000 becomes 12.500 s for
        // either source, while the length of 215500000 becomes 215500 ms for Spotify and 215.500 s
        // for the others. The two artists are joined with a comma and a blank.
        const QStringList song = {"--title", "Song", "--artist", "Ann,Bo", "--art", "https://open.spotify.com/image/ab",
                                  "--length-us", "215500000", "--position-us", "12500000"};
        QTest::newRow("spotify playing") << "spotify" << (song + QStringList{"--status", "Playing", "--shuffle", "true"})
                                         << Source::spotify
                                         << "playing\tSong\tAnn, Bo\thttps://open.spotify.com/image/ab\t12.500\t215500\ttrue";
        // The artwork address is left out although the player offers one, matching the empty
        // fourth field of the Music script. A player without a shuffle property is reported as not
        // shuffling.
        QTest::newRow("other paused, no shuffle") << "vlc.instance7" << (song + QStringList{"--status", "Paused", "--no-shuffle"})
                                                  << Source::appleMusic << "paused\tSong\tAnn, Bo\t\t12.500\t215.500\tfalse";
        // Stopped gives an empty text even though the tags are still there, as the script's own
        // first line demands.
        QTest::newRow("stopped") << "spotify" << (song + QStringList{"--status", "Stopped"}) << Source::spotify << "";
        // A playing player without tags still yields all seven fields, with empty texts and zero
        // times.
        QTest::newRow("no track data") << "mpd" << QStringList{"--status", "Playing"} << Source::appleMusic
                                       << "playing\t\t\t\t0.000\t0.000\tfalse";
    }
    void statusReplies()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        QFETCH(Source, source);
        QFETCH(QString, reply);
        // The player must be on the bus before LinuxMprisPlayers is built. It is then found at
        // once, and no waiting is needed.
        auto player = startTestPlayer(name, options);
        QVERIFY(player);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const ScriptResult result = runner.run(MusicScripts::statusScript(source));
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        // Separates an empty text, which means stopped, from no text at all, which means that the
        // player is not running.
        QVERIFY(result.text);
        QCOMPARE(*result.text, reply);
    }

    void playerNotRunningGivesNoResult()
    {
        auto spotify = startTestPlayer(QStringLiteral("spotify"), {"--status", "Playing", "--title", "S"});
        QVERIFY(spotify);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const ScriptResult status = runner.run(MusicScripts::statusScript(Source::appleMusic));
        // Neither text nor error is the third possible outcome: the script's outer condition was
        // false, so nothing was done. The running Spotify must not be asked in place of the
        // missing player.
        QVERIFY(!status.text);
        QVERIFY(!status.error);
        const ScriptResult command = runner.run(MusicScripts::commandScript(Source::appleMusic, Command::next));
        QVERIFY(!command.text);
        QVERIFY(!command.error);
        QVERIFY(spotify->calls().isEmpty());
    }

    void commandsCallThePlayer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Source>("source");
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("spotify playpause") << "spotify" << Source::spotify << int(Command::playPause) << QStringList{"PlayPause"};
        QTest::newRow("other next") << "mpv" << Source::appleMusic << int(Command::next) << QStringList{"Next"};
        QTest::newRow("spotify previous twice")
            << "spotify" << Source::spotify << int(Command::previous) << QStringList{"Previous", "Previous"};
        QTest::newRow("other previous once") << "mpv" << Source::appleMusic << int(Command::previous) << QStringList{"Previous"};
        // The players start with shuffle off, so toggling has to write true. The value is read
        // first and its opposite is set.
        QTest::newRow("spotify shuffle") << "spotify" << Source::spotify << int(Command::toggleShuffle)
                                         << QStringList{"Shuffle=true"};
        QTest::newRow("other shuffle") << "mpv" << Source::appleMusic << int(Command::toggleShuffle)
                                       << QStringList{"Shuffle=true"};
    }
    void commandsCallThePlayer()
    {
        QFETCH(QString, name);
        QFETCH(Source, source);
        QFETCH(int, command);
        QFETCH(QStringList, calls);
        auto player = startTestPlayer(name, {"--status", "Paused", "--title", "S", "--shuffle", "false"});
        QVERIFY(player);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const ScriptResult result = runner.run(MusicScripts::commandScript(source, Command(command)));
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        // Success without a text is the normal result of a command, so the calls recorded by the
        // player are the proof that it ran.
        QVERIFY(!result.text);
        QCOMPARE(player->calls(), calls);
        // The player started paused, so PlayPause must have left it playing.
        if (Command(command) == Command::playPause)
            QCOMPARE(player->property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    }

    void shuffleWithoutShufflePropertyFails()
    {
        // The same lack of a shuffle property that reads as "false" in a status reply is an error
        // for the command, as there is no value to turn round.
        auto player = startTestPlayer(QStringLiteral("mpd"), {"--status", "Playing", "--title", "S", "--no-shuffle"});
        QVERIFY(player);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const ScriptResult result =
            runner.run(MusicScripts::commandScript(Source::appleMusic, Command::toggleShuffle));
        QVERIFY(result.error);
        QVERIFY(player->calls().isEmpty());
    }

    void otherTextsAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("another application") << "tell application \"Finder\" to quit";
        // One line feed too many is enough for a refusal, so the comparison is with the whole text
        // and not with its beginning.
        QTest::newRow("status with a trailing line feed") << MusicScripts::statusScript(Source::spotify) + "\n";
        // Takes the valid Music command and puts in Spotify's property name, giving a text that
        // neither player's commands contain.
        QTest::newRow("command for the wrong player's dialect")
            << MusicScripts::commandScript(Source::appleMusic, Command::toggleShuffle).replace("shuffle enabled", "shuffling");
        QTest::newRow("command alone") << "playpause";
    }
    void otherTextsAreRefused()
    {
        QFETCH(QString, text);
        // Both kinds of player are running, so a refusal cannot be mistaken for the empty result
        // of a missing player. The two checks on calls show that nothing reached either of them.
        auto spotify = startTestPlayer(QStringLiteral("spotify"), {"--status", "Playing", "--title", "S"});
        auto other = startTestPlayer(QStringLiteral("mpv"), {"--status", "Playing", "--title", "M"});
        QVERIFY(spotify && other);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const ScriptResult result = runner.run(text);
        QVERIFY(result.error);
        QVERIFY(!result.text);
        QVERIFY(spotify->calls().isEmpty());
        QVERIFY(other->calls().isEmpty());
    }

    void unansweredCallTimesOut()
    {
        // This player owns its name on the bus but does not answer. It counts as running, and so
        // the call ends in an error and not in an empty result.
        auto player = startTestPlayer(QStringLiteral("spotify"), {"--hang"});
        QVERIFY(player);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        QElapsedTimer timer;
        timer.start();
        const ScriptResult result = runner.run(MusicScripts::statusScript(Source::spotify));
        QVERIFY(result.error);
        QVERIFY(!result.text);
        // Bounded by the call timeout, far from the bus library's default of 25 s.
        QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    }

    // The controller over the real runner and lookup: a hung Spotify costs a timeout, then the
    // other player's track arrives and takes commands.
    void controllerSkipsAHungPlayer()
    {
        auto spotify = startTestPlayer(QStringLiteral("spotify"), {"--hang"});
        auto other = startTestPlayer(QStringLiteral("vlc.instance99"),
                                     {"--status", "Playing", "--title", "Other", "--artist", "Someone",
                                      "--length-us", "60000000", "--position-us", "5000000"});
        QVERIFY(spotify && other);
        BusMusic rig;
        MusicController &music = rig.music;
        QSignalSpy tracks(&music, &MusicController::trackChanged);

        music.refresh();
        // The wait has to cover the time lost on Spotify, which is asked first. The other player's
        // reply arrives in the same poll, so one signal is enough.
        QTRY_COMPARE_WITH_TIMEOUT(tracks.count(), 1, 10000);
        QVERIFY(music.track());
        QCOMPARE(music.track()->source, Source::appleMusic);
        QCOMPARE(music.title(), QStringLiteral("Other"));
        QCOMPARE(music.artist(), QStringLiteral("Someone"));
        // The length of 60000000 microseconds reaches the track as 60 s, and the position of
        // 5000000 as 5 s.
        QCOMPARE(music.duration(), 60.0);
        QCOMPARE(music.position(), 5.0);
        QVERIFY(music.isPlaying());

        music.playPause();
        QTRY_COMPARE_WITH_TIMEOUT(other->calls(), QStringList{"PlayPause"}, 20000);
        // The refresh after the command is scheduled when the command has finished, so the clock
        // may be advanced only once the timer is there.
        QTRY_COMPARE_WITH_TIMEOUT(rig.clock.pendingTimers(), 1, 20000);
        rig.clock.advance(0.2);
        // Spotify still hangs, so this refresh pays for the timeout again before it sees the other
        // player paused.
        QTRY_COMPARE_WITH_TIMEOUT(tracks.count(), 2, 10000);
        QVERIFY(!music.isPlaying());
    }
};

QTEST_GUILESS_MAIN(TestMusicScripts)
#include "tst_music_scripts.moc"
