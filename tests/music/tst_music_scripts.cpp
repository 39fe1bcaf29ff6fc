// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusMusic.h"
#include "TestPlayers.h"

#include "platform/linux/LinuxArtworkLoader.h"
#include "platform/linux/LinuxMprisPlayers.h"
#include "platform/linux/LinuxRunningApplications.h"
#include "platform/linux/LinuxScriptRunner.h"
#include "music/MusicController.h"
#include "platform/ArtworkLoader.h"
#include "support/FakeMusicPorts.h"
#include "support/ManualClock.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

using Source = MusicController::Source;
using Command = MusicController::Command;

// Test data columns keep their values in a QVariant, which needs the type known to the meta-type
// system; the declaration has to stand at global scope, before its first use.
Q_DECLARE_METATYPE(MusicController::Source)
Q_DECLARE_METATYPE(LinuxMprisPlayers::Candidate)

namespace {

// The lookup is asked with macOS bundle identifiers on Linux too: this one means the Spotify
// player, the next one stands for a player other than Spotify.
const QString spotifyId = QStringLiteral("com.spotify.client");
const QString musicId = QStringLiteral("com.apple.Music");

} // namespace

// The Linux script runner and running-application lookup against MPRIS players on a private bus.
class TestMusicScripts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row; when it fails, that test is
    // not run.
    void init() { QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus"); }

    void lookupMapsTheTwoApplications()
    {
        LinuxMprisPlayers players;
        LinuxRunningApplications applications(players);
        // Nothing has been started yet, which gives the baseline for the changes below.
        QVERIFY(!applications.isRunning(spotifyId));
        QVERIFY(!applications.isRunning(musicId));

        // Players that come and go are learnt from the bus's signals, not asked for.
        auto spotify = startTestPlayer(QStringLiteral("spotify"), {"--status", "Paused", "--title", "S"});
        QVERIFY(spotify);
        // The answer changes once the event loop has delivered the bus signal, so the check is
        // repeated with the loop running instead of made once.
        QTRY_VERIFY_WITH_TIMEOUT(applications.isRunning(spotifyId), 20000);
        QVERIFY(!applications.isRunning(musicId)); // Spotify is not "another" player
        // An identifier the lookup does not know gets false, even with a player on the bus.
        QVERIFY(!applications.isRunning(QStringLiteral("org.example.Other")));

        auto other = startTestPlayer(QStringLiteral("vlc.instance4242"), {"--status", "Paused", "--title", "V"});
        QVERIFY(other);
        QTRY_VERIFY_WITH_TIMEOUT(applications.isRunning(musicId), 20000);

        // Stopping one player must withdraw only its own answer; the other one is still found
        // afterwards.
        spotify->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!applications.isRunning(spotifyId), 20000);
        QVERIFY(applications.isRunning(musicId));

        // Players already there when the lookup begins are found too.
        LinuxMprisPlayers later;
        // A fresh object with no signals behind it must already list the running player, by its
        // full bus name and with Spotify left out.
        QCOMPARE(later.others(), QStringList{other->busName()});
        QVERIFY(!later.hasSpotify());
    }

    // Each row gives the candidates, the name chosen last time and the name expected now. State
    // decides first, playing before paused before stopped; the rows below settle the ties.
    void choiceAmongOtherPlayers_data()
    {
        using Candidate = LinuxMprisPlayers::Candidate;
        QTest::addColumn<QList<Candidate>>("candidates");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("chosen");
        // A candidate is a name, a playback state and a number that ranks paused players, the
        // higher one being the more recent pause.
        const Candidate playingB{"b", "Playing", 0}, pausedA{"a", "Paused", 0}, stoppedA{"a", "Stopped", 0};
        QTest::newRow("playing beats a paused one first by name")
            << QList<Candidate>{pausedA, playingB} << "" << "b";
        // The previous choice does not protect a player that has stopped: a was chosen before, yet
        // b is playing and wins.
        QTest::newRow("playing beats a stopped one") << QList<Candidate>{stoppedA, playingB} << "a" << "b";
        // With 3, 7 and 5 the highest number wins, so b is chosen although a sorts first.
        QTest::newRow("paused most recently")
            << QList<Candidate>{{"a", "Paused", 3}, {"b", "Paused", 7}, {"c", "Paused", 5}} << "" << "b";
        QTest::newRow("paused beats stopped") << QList<Candidate>{stoppedA, {"b", "Paused", 0}} << "" << "b";
        // The empty state ranks level with Stopped. If it ranked lower, b would win; as a tie with
        // no previous choice, it goes to a by name.
        QTest::newRow("one that did not answer counts as stopped")
            << QList<Candidate>{{"a", "", 0}, {"b", "Stopped", 0}} << "" << "a";
        // Holding on to b keeps the choice from jumping to a while both play.
        QTest::newRow("two playing: the previous choice holds")
            << QList<Candidate>{{"a", "Playing", 0}, playingB} << "b" << "b";
        QTest::newRow("two playing, no previous: first by name")
            << QList<Candidate>{{"a", "Playing", 0}, playingB} << "" << "a";
        // Both numbers are 0, so recency cannot decide and the previous choice does.
        QTest::newRow("paused at the same time: the previous choice holds")
            << QList<Candidate>{pausedA, {"b", "Paused", 0}} << "b" << "b";
        // Both candidates are stopped and b was the previous choice, so b is expected although a
        // sorts before it.
        QTest::newRow("all stopped: first by name") << QList<Candidate>{stoppedA, {"b", "Stopped", 0}} << "b" << "b";
        // With no candidates the result is empty; the previous name is not handed back for a
        // player that is gone.
        QTest::newRow("none") << QList<Candidate>{} << "a" << "";
    }
    void choiceAmongOtherPlayers()
    {
        QFETCH(QList<LinuxMprisPlayers::Candidate>, candidates);
        QFETCH(QString, previous);
        QFETCH(QString, chosen);
        // choose() works on its arguments alone, so these rows need no player on the bus.
        QCOMPARE(LinuxMprisPlayers::choose(candidates, previous), chosen);
    }

    // The status of "another player" comes from the one that plays, whichever name sorts first,
    // and commands go to that one; once it pauses it stays the one asked.
    void secondPlayerIsThePlayingOne()
    {
        // The playing one sorts last of the three, so a choice made by name alone would fail here.
        // The titles repeat the states to show which player answered.
        auto idle = startTestPlayer(QStringLiteral("audacious"), {"--status", "Stopped", "--title", "Idle"});
        auto paused = startTestPlayer(QStringLiteral("brasero"), {"--status", "Paused", "--title", "Paused"});
        auto playing = startTestPlayer(QStringLiteral("vlc.instance5"), {"--status", "Playing", "--title", "Playing"});
        QVERIFY(idle && paused && playing);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const QString status = MusicScripts::statusScript(Source::appleMusic);
        // Every call runs the whole status script again and so chooses a player afresh; field 1 of
        // the reply is the title. An error or a missing reply turns into an empty string and fails
        // the comparison.
        auto title = [&] { return runner.run(status).text.value_or(QString()).section(QLatin1Char('\t'), 1, 1); };
        QCOMPARE(title(), QStringLiteral("Playing"));

        QVERIFY(!runner.run(MusicScripts::commandScript(Source::appleMusic, Command::playPause)).error);
        // The player records the calls it receives, which shows where the command went and not
        // merely that it was sent.
        QCOMPARE(playing->calls(), QStringList{"PlayPause"});
        QVERIFY(paused->calls().isEmpty());
        // Both paused now: the one seen to pause is more recent than one found paused.
        QCOMPARE(title(), QStringLiteral("Playing"));
        // Asked a second time because the first status after the pause could still differ from
        // later ones; the choice has to last.
        QCOMPARE(title(), QStringLiteral("Playing"));

        playing->stop();
        // The departure reaches the player list through the event loop. Without this wait the next
        // status could still be sent to the stopped player.
        QTRY_COMPARE_WITH_TIMEOUT(players.others().size(), 2, 20000);
        // Two players are left, and the paused one is preferred to audacious, which is stopped and
        // sorts first.
        QCOMPARE(title(), QStringLiteral("Paused"));
    }

    void statusReplies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("reply");

        // Lengths and positions go in as microseconds: 215500000 is 215.5 seconds and 12500000 is
        // 12.5 seconds. The comma separates two artists, which the reply joins with a comma and a
        // space.
        const QStringList song = {"--title", "Song", "--artist", "Ann,Bo", "--art", "https://open.spotify.com/image/ab",
                                  "--length-us", "215500000", "--position-us", "12500000"};
        // For the Spotify source the length is in milliseconds, 215500, while the position is in
        // seconds, 12.500. The next row has the same song with its length in seconds, 215.500.
        QTest::newRow("spotify playing") << "spotify" << (song + QStringList{"--status", "Playing", "--shuffle", "true"})
                                         << Source::spotify
                                         << "playing\tSong\tAnn, Bo\thttps://open.spotify.com/image/ab\t12.500\t215500\ttrue";
        // A player without the shuffle property is reported as not shuffling; the status does not
        // fail over it.
        QTest::newRow("other paused, no shuffle") << "vlc.instance7" << (song + QStringList{"--status", "Paused", "--no-shuffle"})
                                                  << Source::appleMusic
                                                  << "paused\tSong\tAnn, Bo\thttps://open.spotify.com/image/ab\t12.500\t215.500\tfalse";
        // A stopped player yields an empty reply even though it has a song loaded. The text is
        // still present, unlike the result for a player that is not running.
        QTest::newRow("stopped") << "spotify" << (song + QStringList{"--status", "Stopped"}) << Source::spotify << "";
        // Missing values leave their fields empty or zero but keep the tabs, so there are still
        // seven fields and the later ones stay in place.
        QTest::newRow("no track data") << "mpd" << QStringList{"--status", "Playing"} << Source::appleMusic
                                       << "playing\t\t\t\t0.000\t0.000\tfalse";
    }
    void statusReplies()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        QFETCH(Source, source);
        QFETCH(QString, reply);
        auto player = startTestPlayer(name, options);
        QVERIFY(player);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const ScriptResult result = runner.run(MusicScripts::statusScript(source));
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        // The text must be present even where the expected reply is empty.
        QVERIFY(result.text);
        QCOMPARE(*result.text, reply);
    }

    // A player's values cannot move the reply's fields: whatever breaks a line or the reply
    // becomes a space, and an address holding one is no address.
    void valuesStayInTheirFields_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("art");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("shownArtist");
        QTest::addColumn<bool>("hasArt");
        const QString art = QStringLiteral("https://example.org/cover.png");
        QTest::newRow("tab in the title") << "Side A\tLive" << "Ann" << art << "Side A Live" << "Ann" << true;
        // Each tab becomes one space, with no trimming or merging: the title's two trailing tabs
        // give two trailing spaces.
        QTest::newRow("tabs everywhere") << "\tA\t\t" << "B\t" << art << " A  " << "B " << true;
        // A carriage return and line feed count as two characters, hence the two spaces before
        // Three.
        QTest::newRow("line breaks") << "One\nTwo\r\nThree" << "Ann\rBo" << art << "One Two  Three" << "Ann Bo" << true;
        // Covers both control ranges and the delete character between them: U+0001 and U+001F,
        // U+007F, and U+0085 from the upper range.
        QTest::newRow("other control characters")
            << QStringLiteral("A\u0001B\u001fC\u007fD\u0085E") << "Ann" << art << "A B C D E" << "Ann" << true;
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("A\u2028B\u2029C") << "Ann" << art << "A B C" << "Ann" << true;
        // An address is dropped whole, not repaired with a space, since a changed address would
        // point elsewhere. Title and artist are unaffected.
        QTest::newRow("tab in the address") << "Song" << "Ann" << "https://example.org/a\tb.png" << "Song" << "Ann" << false;
        QTest::newRow("line feed in the address")
            << "Song" << "Ann" << "https://example.org/a.png\nx" << "Song" << "Ann" << false;
        // The last character lies outside the basic plane and takes two UTF-16 units, so replacing
        // characters unit by unit must leave surrogates alone.
        QTest::newRow("text beyond ASCII is kept") << "Café ☕ 𝄞" << "Ann" << art << "Café ☕ 𝄞" << "Ann" << true;
    }
    void valuesStayInTheirFields()
    {
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, art);
        QFETCH(QString, shownTitle);
        QFETCH(QString, shownArtist);
        QFETCH(bool, hasArt);
        auto player = startTestPlayer(QStringLiteral("vlc.instance3"),
                                      {"--status", "Playing", "--title", title, "--artist", artist, "--art", art,
                                       "--length-us", "215500000", "--position-us", "12500000", "--shuffle", "true"});
        QVERIFY(player);
        BusMusic rig;
        const ScriptResult reply = rig.runner.run(MusicScripts::statusScript(Source::appleMusic));
        QVERIFY(reply.text);
        // Six tabs mean seven fields. One let through from a title would raise the count and shift
        // the values after it.
        QCOMPARE(reply.text->count(QLatin1Char('\t')), 6);
        QVERIFY(!reply.text->contains(QLatin1Char('\n')));

        QSignalSpy tracks(&rig.music, &MusicController::trackChanged);
        // The controller fetches the status itself, so from here on the values have passed through
        // its own parsing as well.
        rig.music.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(tracks.count(), 1, 20000);
        QVERIFY(rig.music.track());
        QCOMPARE(rig.music.title(), shownTitle);
        QCOMPARE(rig.music.artist(), shownArtist);
        // Position, duration and shuffle come after the texts in the reply, so they would be the
        // ones to go wrong if a field had shifted.
        QCOMPARE(rig.music.position(), 12.5);
        QCOMPARE(rig.music.duration(), 215.5);
        QVERIFY(rig.music.isPlaying());
        QVERIFY(rig.music.isShuffling());
        // A dropped address has to arrive as no address at all, not as an empty one.
        QCOMPARE(rig.music.track()->artworkURL.has_value(), hasArt);
        if (hasArt)
            QCOMPARE(rig.music.track()->artworkURL->toString(), art);
    }

    // Values are cut to what a line of the page can show before they reach the controller, at a
    // character's end; addresses too long to be real are dropped.
    void valuesAreBounded_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QString>("art");
        QTest::addColumn<QString>("shownTitle");
        // Only the length is given for artists, because the long rows are cut somewhere inside the
        // joined text.
        QTest::addColumn<qsizetype>("artistLength");
        QTest::addColumn<bool>("hasArt");
        const qsizetype limit = LinuxScriptRunner::maximumTextLength;
        // One short of the limit, so that whatever is appended next begins on the last unit that
        // still fits.
        const QString a(limit - 1, QLatin1Char('a'));
        const QString art = QStringLiteral("https://example.org/cover.png");
        const QString hugeTitle = QString(10 * 1024 * 1024, QLatin1Char('t'));
        QTest::newRow("ten megabyte title")
            << hugeTitle << QStringList{"Ann"} << art << hugeTitle.left(limit) << qsizetype(3) << true;
        // A text that just fills the limit must come through whole, which catches a cut made one
        // character too early.
        QTest::newRow("exactly the limit") << a + "b" << QStringList{"Ann"} << art << a + "b" << qsizetype(3) << true;
        // The emoji takes two UTF-16 units and only one is free. Cutting at the limit would leave
        // half a pair, so the title ends before it and just a remains.
        QTest::newRow("surrogate pair across the cut")
            << a + QStringLiteral("😀tail") << QStringList{"Ann"} << art << a << qsizetype(3) << true;
        // Here the letter e would fit but its accent would not. The two are one visible character,
        // so both go, instead of leaving a bare e.
        QTest::newRow("combining mark across the cut")
            << a + QStringLiteral("e\u0301tail") << QStringList{"Ann"} << art << a << qsizetype(3) << true;
        // The limit applies to the joined artist text, not to each name: 5000 short names together
        // are cut to exactly the limit.
        QTest::newRow("many artists") << "Song" << QStringList(5000, QStringLiteral("Artist")) << art << "Song"
                                      << limit << true;
        QTest::newRow("one long artist")
            << "Song" << QStringList{QString(100000, QLatin1Char('x'))} << art << "Song" << limit << true;
        // The prefix has 20 characters, so the address is 20 over the limit. It is dropped and not
        // shortened, while the title stays.
        QTest::newRow("address too long")
            << "Song" << QStringList{"Ann"} << "https://example.org/" + QString(LinuxScriptRunner::maximumUrlLength, 'p')
            << "Song" << qsizetype(3) << false;
        // Data addresses carry the image itself and have their own limit, maximumDataUrlLength;
        // more than a million characters still pass.
        QTest::newRow("long data address is kept")
            << "Song" << QStringList{"Ann"} << "data:image/png;base64," + QString(1024 * 1024, QLatin1Char('A'))
            << "Song" << qsizetype(3) << true;
        // The 22 characters of the prefix take this one over that limit.
        QTest::newRow("data address too long")
            << "Song" << QStringList{"Ann"}
            << "data:image/png;base64," + QString(LinuxScriptRunner::maximumDataUrlLength, QLatin1Char('A')) << "Song"
            << qsizetype(3) << false;
    }
    void valuesAreBounded()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, artists);
        QFETCH(QString, art);
        QFETCH(QString, shownTitle);
        QFETCH(qsizetype, artistLength);
        QFETCH(bool, hasArt);
        // Values longer than a command line may be go through files.
        QTemporaryDir dir;
        // Returns the path of the written file, or an empty string when opening or writing fails.
        // The file is closed as the lambda returns, so its content is on disk before the player is
        // started.
        auto file = [&](const QString &name, const QString &value) {
            QFile out(dir.filePath(name));
            return out.open(QIODevice::WriteOnly) && out.write(value.toUtf8()) >= 0 ? out.fileName() : QString();
        };
        // The artists travel as one option and are split again at the commas, so a name in these
        // rows must not contain one.
        auto player = startTestPlayer(QStringLiteral("vlc.instance8"),
                                      {"--status", "Playing", "--title-file", file("title", title), "--artist",
                                       artists.join(QLatin1Char(',')), "--art-file", file("art", art),
                                       "--length-us", "215500000"});
        QVERIFY(player);
        BusMusic rig;
        const ScriptResult reply = rig.runner.run(MusicScripts::statusScript(Source::appleMusic));
        QVERIFY(reply.text);
        // The reply as a whole has a bound too, checked on the raw text before the controller sees
        // it.
        QVERIFY(reply.text->size() <= LinuxScriptRunner::maximumReplyLength);

        QSignalSpy tracks(&rig.music, &MusicController::trackChanged);
        rig.music.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(tracks.count(), 1, 20000);
        QVERIFY(rig.music.track());
        // Comparing sizes first makes a wrong cut show up as two numbers instead of two very long
        // texts.
        QCOMPARE(rig.music.title().size(), shownTitle.size());
        QCOMPARE(rig.music.title(), shownTitle);
        QCOMPARE(rig.music.artist().size(), artistLength);
        QCOMPARE(rig.music.duration(), 215.5);
        QCOMPARE(rig.music.track()->artworkURL.has_value(), hasArt);
    }

    // The other player's local cover reaches the page's image through the real loader.
    void otherPlayersCoverIsShown()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cover.png"));
        QImage cover(8, 8, QImage::Format_RGB32);
        // PNG is lossless, so this colour can be compared exactly once the image has been loaded.
        cover.fill(QColor(255, 0, 170));
        QVERIFY(cover.save(path));
        auto player = startTestPlayer(QStringLiteral("audacious"),
                                      {"--status", "Paused", "--title", "Song", "--art",
                                       QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
        QVERIFY(player);
        // The parts are put together by hand here so that the controller gets the real artwork
        // loader. It is declared last because it is built from the others, and so it is destroyed
        // first.
        ManualClock clock;
        LinuxMprisPlayers players;
        LinuxRunningApplications applications(players);
        LinuxScriptRunner runner(players);
        LinuxArtworkLoader loader(clock);
        MusicController music(clock, applications, runner, loader);
        music.refresh();
        // The cover arrives some time after refresh() returns, so the image may be read only once
        // hasArtwork() holds.
        QTRY_VERIFY_WITH_TIMEOUT(music.hasArtwork(), 20000);
        QCOMPARE(music.artworkImage().size(), QSize(8, 8));
        QCOMPARE(music.artworkImage().pixelColor(4, 4), QColor(255, 0, 170));
    }

    // Spotify is the one player on the bus while the other source is asked for. That is an
    // ordinary situation, so the result has neither text nor error.
    void playerNotRunningGivesNoResult()
    {
        auto spotify = startTestPlayer(QStringLiteral("spotify"), {"--status", "Playing", "--title", "S"});
        QVERIFY(spotify);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const ScriptResult status = runner.run(MusicScripts::statusScript(Source::appleMusic));
        QVERIFY(!status.text);
        QVERIFY(!status.error);
        const ScriptResult command = runner.run(MusicScripts::commandScript(Source::appleMusic, Command::next));
        QVERIFY(!command.text);
        QVERIFY(!command.error);
        // A command without a matching player is dropped; it must not fall through to Spotify.
        QVERIFY(spotify->calls().isEmpty());
    }

    void commandsCallThePlayer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Source>("source");
        // Passed as int and cast back in the test, since Command has no meta-type declaration
        // above as Source has.
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("spotify playpause") << "spotify" << Source::spotify << int(Command::playPause) << QStringList{"PlayPause"};
        QTest::newRow("other next") << "mpv" << Source::appleMusic << int(Command::next) << QStringList{"Next"};
        // Going back takes two Previous calls for Spotify but a single one for another player, as
        // the next row shows.
        QTest::newRow("spotify previous twice")
            << "spotify" << Source::spotify << int(Command::previous) << QStringList{"Previous", "Previous"};
        QTest::newRow("other previous once") << "mpv" << Source::appleMusic << int(Command::previous) << QStringList{"Previous"};
        // Toggling shuffle writes the opposite of the current value to the property. The player
        // starts with false, so true is recorded.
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
        // The common starting state, paused and not shuffling, is what the expected calls and the
        // final Playing state depend on.
        auto player = startTestPlayer(name, {"--status", "Paused", "--title", "S", "--shuffle", "false"});
        QVERIFY(player);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const ScriptResult result = runner.run(MusicScripts::commandScript(source, Command(command)));
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        // A command that worked returns no text and no error, the same result as for a player that
        // is not running; only the recorded calls tell them apart.
        QVERIFY(!result.text);
        QCOMPARE(player->calls(), calls);
        if (Command(command) == Command::playPause)
            QCOMPARE(player->property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    }

    void shuffleWithoutShufflePropertyFails()
    {
        // The status reads a missing shuffle property as false, but toggling it has nothing to
        // write to and must report an error instead of pretending success.
        auto player = startTestPlayer(QStringLiteral("mpd"), {"--status", "Playing", "--title", "S", "--no-shuffle"});
        QVERIFY(player);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        const ScriptResult result =
            runner.run(MusicScripts::commandScript(Source::appleMusic, Command::toggleShuffle));
        QVERIFY(result.error);
        QVERIFY(player->calls().isEmpty());
    }

    // The runner accepts whole known texts and does not interpret scripts, so near misses are
    // refused just like unrelated ones.
    void otherTextsAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("another application") << "tell application \"Finder\" to quit";
        QTest::newRow("status with a trailing line feed") << MusicScripts::statusScript(Source::spotify) + "\n";
        // Relies on the built command containing "shuffle enabled". If that wording changed,
        // replace() would alter nothing and the row would hand over a valid command.
        QTest::newRow("command for the wrong player's dialect")
            << MusicScripts::commandScript(Source::appleMusic, Command::toggleShuffle).replace("shuffle enabled", "shuffling");
        QTest::newRow("command alone") << "playpause";
    }
    void otherTextsAreRefused()
    {
        QFETCH(QString, text);
        // Both players are running, so a refusal cannot be mistaken for a missing player, and a
        // command that slipped through would show up in one of the call lists.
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
        // With --hang the player is on the bus but leaves calls unanswered, so the runner has to
        // give up by itself.
        auto player = startTestPlayer(QStringLiteral("spotify"), {"--hang"});
        QVERIFY(player);
        LinuxMprisPlayers players;
        LinuxScriptRunner runner(players);
        QElapsedTimer timer;
        timer.start();
        const ScriptResult result = runner.run(MusicScripts::statusScript(Source::spotify));
        // A timeout is an error, which separates a hung player from one that is not running.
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
        // The call to Spotify has to time out before the other player is asked, so a longer call
        // timeout in the runner would need a longer wait here.
        QTRY_COMPARE_WITH_TIMEOUT(tracks.count(), 1, 10000);
        QVERIFY(music.track());
        QCOMPARE(music.track()->source, Source::appleMusic);
        QCOMPARE(music.title(), QStringLiteral("Other"));
        QCOMPARE(music.artist(), QStringLiteral("Someone"));
        QCOMPARE(music.duration(), 60.0);
        // 5000000 microseconds are 5 seconds. The manual clock has not been advanced, so the
        // position can be compared exactly.
        QCOMPARE(music.position(), 5.0);
        QVERIFY(music.isPlaying());

        music.playPause();
        QTRY_COMPARE_WITH_TIMEOUT(other->calls(), QStringList{"PlayPause"}, 20000);
        // The command's follow-up refresh hangs on this timer. Advancing the clock before it is
        // pending would leave the second trackChanged waiting for good.
        QTRY_COMPARE_WITH_TIMEOUT(rig.clock.pendingTimers(), 1, 20000);
        rig.clock.advance(0.2);
        QTRY_COMPARE_WITH_TIMEOUT(tracks.count(), 2, 10000);
        QVERIFY(!music.isPlaying());
    }
};

// Creates a QCoreApplication, which supplies the event loop that bus signals need without
// requiring a display; QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestMusicScripts)
#include "tst_music_scripts.moc"
