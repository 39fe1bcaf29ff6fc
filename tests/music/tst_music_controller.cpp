// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeMusicPorts.h"
#include "support/ManualClock.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtTest>
#include <unistd.h>

using Source = MusicController::Source;

// Both declarations let these types be columns of the test tables. They have to stand outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(MusicController::Source)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Builds a status reply in the layout of the scripts below: state, title, artist, artwork address,
// position, duration and shuffle, separated by tabs.
QString reply(const QStringList &fields) { return fields.join(QLatin1Char('\t')); }

// Lets covers handed to the controller finish decoding and arrive.
void settle()
{
    // The order matters: the pool has to finish first, because only then are its results queued
    // for this thread, where processEvents delivers them. The other way round a cover could arrive
    // after the check that expects it or rules it out.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// A red picture of the given size. Tests that handle several covers give each its own size and
// tell them apart by that.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The controller over fakes, with a way to run one poll to its end.
struct Rig {
    // The clock and the fakes are declared before the controller, so they exist when it is built
    // and are destroyed after it. The spies come last because they need the controller.
    ManualClock clock;
    FakeMusicPorts ports;
    MusicController music{clock, ports.applications, ports.scripts, ports.artwork};
    QSignalSpy tracks{&music, &MusicController::trackChanged};
    QSignalSpy artworks{&music, &MusicController::artworkChanged};

    // Refreshes and waits until the result has been assigned.
    [[nodiscard]] bool poll()
    {
        // Counted before the refresh, so a signal sent from inside refresh() is not missed. If no
        // player runs and there was no track before, no signal comes and this returns false after
        // 20 seconds; such tests call refresh() directly.
        const qsizetype before = tracks.count();
        music.refresh();
        return QTest::qWaitFor([&] { return tracks.count() > before; }, 20000);
    }
    // Makes Spotify run with one playing track. Calling it again with another address changes only
    // the artwork of the same song, as a later poll would report it. The length is in
    // milliseconds, so the track lasts 200 seconds.
    void spotifyWithArt(const QString &url)
    {
        ports.applications.running.insert(QStringLiteral("com.spotify.client"));
        ports.scripts.setReply(Source::spotify, reply({"playing", "Song", "Artist", url, "1", "200000", "false"}));
    }
};

// Written out in full instead of being taken from the code under test, so that any change to the
// script shows up. The running check around the tell block matters because AppleScript would
// otherwise launch the player just to ask for its state.
const QString spotifyStatus = QStringLiteral(
    "if application \"Spotify\" is running then\n"
    "\ttell application \"Spotify\"\n"
    "\t\tif player state is stopped then return \"\"\n"
    "\t\treturn (player state as text) & tab & (name of current track) & tab & (artist of current track) & tab & "
    "(artwork url of current track) & tab & ((player position) as text) & tab & ((duration of current track) as "
    "text) & tab & ((shuffling) as text)\n"
    "\tend tell\n"
    "end if");

// Differs from the Spotify script in two ways: the artwork field is a fixed empty text, which
// keeps the number of fields at seven, and shuffling is read from another property.
const QString musicStatus = QStringLiteral(
    "if application \"Music\" is running then\n"
    "\ttell application \"Music\"\n"
    "\t\tif player state is stopped then return \"\"\n"
    "\t\treturn (player state as text) & tab & (name of current track) & tab & (artist of current track) & tab & "
    "\"\" & tab & ((player position) as text) & tab & ((duration of current track) as text) & tab & ((shuffle "
    "enabled) as text)\n"
    "\tend tell\n"
    "end if");

// Captures what this process writes to standard error while it lives.
class StderrCapture
{
public:
    // Points the standard error descriptor itself at a temporary file, so output is caught
    // whichever way it is written. The flush comes first so that text buffered earlier still goes
    // to the old target, and dup keeps that target for restore().
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    // Puts standard error back when a test leaves early without calling text(). After text() this
    // does nothing.
    ~StderrCapture() { restore(); }
    QByteArray text()
    {
        // Capturing ends with this call. Restoring first also flushes what is still buffered into
        // the file. Both descriptors share one file position, which the writes left at the end,
        // hence the seek.
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        // Has to happen before the descriptor is switched back, or buffered text would miss the
        // file and land on the real standard error.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        // Marks the work as done, so a second call returns early and does not close a descriptor
        // number that may since belong to something else.
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Status scripts wait at a gate, as they do on a hung player, until the test opens it for good.
class GatedScriptRunner : public FakeScriptRunner
{
public:
    // Blocks the calling worker until the gate is open and only then passes the script to the
    // fake. Once open, the gate stays open and later scripts go straight through.
    ScriptResult run(const QString &source) override
    {
        {
            QMutexLocker lock(&m_gateMutex);
            ++m_waiting;
            // A condition variable can wake without cause, so the flag is checked again each time.
            // While it waits the mutex is released, which is what lets the test call waiting() and
            // open().
            while (!m_open)
                m_opened.wait(&m_gateMutex);
            --m_waiting;
        }
        return FakeScriptRunner::run(source);
    }
    // The number of scripts held at the gate right now. A test waits for 1 to know that the worker
    // is really stuck before it moves the clock.
    int waiting() const
    {
        QMutexLocker lock(&m_gateMutex);
        return m_waiting;
    }
    void open()
    {
        QMutexLocker lock(&m_gateMutex);
        m_open = true;
        m_opened.wakeAll();
    }

private:
    // Mutable because waiting() is const but still has to lock it.
    mutable QMutex m_gateMutex;
    QWaitCondition m_opened;
    int m_waiting = 0;
    bool m_open = false;
};

} // namespace

// The tests move the clock by hand, but the scripts run on a real worker thread. What the clock
// triggers on this thread can therefore be checked at once, while anything that depends on a
// script's reply is waited for with a generous real-time limit.
class TestMusicController : public QObject
{
    Q_OBJECT

private slots:
    void statusScriptsAreExactAndRunOffTheMainThread()
    {
        Rig rig;
        rig.ports.play(Source::spotify);
        rig.ports.play(Source::appleMusic);
        QVERIFY(rig.poll());
        const QStringList scripts = rig.ports.scripts.scripts();
        // Both players are asked in one poll, Spotify first.
        QCOMPARE(scripts.size(), 2);
        QCOMPARE(scripts[0], spotifyStatus);
        QCOMPARE(scripts[1], musicStatus);
        // A script can block for as long as a player hangs, so none may run on the thread that
        // calls refresh().
        QVERIFY(rig.ports.scripts.ranOnlyOffThread(QThread::currentThread()));
    }

    void commandScripts_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("expected");
        // Both values go in with one call, which fills the repeated application name and the
        // command in a single pass.
        const auto wrap = [](const QString &name, const QString &command) {
            return QStringLiteral("if application \"%1\" is running then\n\ttell application \"%1\"\n\t\t%2\n\tend "
                                  "tell\nend if")
                .arg(name, command);
        };
        using C = MusicController::Command;
        QTest::newRow("spotify playPause") << Source::spotify << int(C::playPause) << wrap("Spotify", "playpause");
        QTest::newRow("music playPause") << Source::appleMusic << int(C::playPause) << wrap("Music", "playpause");
        QTest::newRow("spotify next") << Source::spotify << int(C::next) << wrap("Spotify", "next track");
        QTest::newRow("music next") << Source::appleMusic << int(C::next) << wrap("Music", "next track");
        // Spotify gets the line twice inside one tell block, so it remains a single script, as the
        // count in the test requires.
        QTest::newRow("spotify previous twice")
            << Source::spotify << int(C::previous) << wrap("Spotify", "previous track\n\t\tprevious track");
        QTest::newRow("music previous once") << Source::appleMusic << int(C::previous) << wrap("Music", "previous track");
        QTest::newRow("spotify shuffle")
            << Source::spotify << int(C::toggleShuffle) << wrap("Spotify", "set shuffling to not shuffling");
        QTest::newRow("music shuffle") << Source::appleMusic << int(C::toggleShuffle)
                                       << wrap("Music", "set shuffle enabled to not shuffle enabled");
    }
    void commandScripts()
    {
        QFETCH(Source, source);
        QFETCH(int, command);
        QFETCH(QString, expected);
        Rig rig;
        rig.ports.play(source);
        // Commands go to the player of the current track, so a poll has to deliver a track first.
        // The recorded status script is then cleared so that only the command is counted.
        QVERIFY(rig.poll());
        rig.ports.scripts.clear();
        switch (MusicController::Command(command)) {
        case MusicController::Command::playPause:
            rig.music.playPause();
            break;
        case MusicController::Command::next:
            rig.music.next();
            break;
        case MusicController::Command::previous:
            rig.music.previous();
            break;
        case MusicController::Command::toggleShuffle:
            rig.music.toggleShuffle();
            break;
        }
        // The refresh that follows a command waits on the clock, which does not move here, so no
        // status script joins the count.
        QTRY_COMPARE_WITH_TIMEOUT(rig.ports.scripts.scripts().size(), 1, 20000);
        QCOMPARE(rig.ports.scripts.scripts().first(), expected);
    }

    void commandRefreshesAFifthOfASecondLater()
    {
        Rig rig;
        rig.ports.play(Source::appleMusic);
        QVERIFY(rig.poll());
        rig.music.playPause();
        // The delayed refresh is scheduled once the command has run on the worker.
        QTRY_COMPARE_WITH_TIMEOUT(rig.clock.pendingTimers(), 1, 20000);
        // Each poll looks up both players, so one refresh adds two lookups. After 0.19 seconds
        // there must be none, and the last 0.01 has to bring exactly two.
        const int lookups = rig.ports.applications.lookups;
        rig.clock.advance(0.19);
        QCOMPARE(rig.ports.applications.lookups, lookups);
        const qsizetype before = rig.tracks.count();
        rig.clock.advance(0.01);
        QCOMPARE(rig.ports.applications.lookups, lookups + 2);
        QTRY_COMPARE_WITH_TIMEOUT(rig.tracks.count(), before + 1, 20000);
        QCOMPARE(rig.ports.scripts.scripts().last(), musicStatus);
    }

    void transportWithoutTrackSendsNothing()
    {
        Rig rig;
        // Spotify runs but has not been polled, so the controller has no track and no player to
        // address. Neither a script nor a delayed refresh may come of the four calls.
        rig.ports.applications.running.insert(QStringLiteral("com.spotify.client"));
        rig.music.playPause();
        rig.music.next();
        rig.music.previous();
        rig.music.toggleShuffle();
        QCoreApplication::processEvents();
        QVERIFY(rig.ports.scripts.scripts().isEmpty());
        QCOMPARE(rig.clock.pendingTimers(), 0);
    }

    void replyParsing_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("hasTrack");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("shuffling");
        QTest::addColumn<QString>("artwork"); // empty: none
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("duration");

        // Spotify gives the position in seconds but the duration in milliseconds: 12.5 stays 12.5,
        // while 500 becomes 0.5.
        QTest::newRow("spotify milliseconds")
            << Source::spotify << reply({"playing", "Song", "Band", "https://i.scdn.co/image/ab", "12.5", "500", "true"})
            << true << "Song" << "Band" << true << true << "https://i.scdn.co/image/ab" << 12.5 << 0.5;
        // A player in a locale with decimal commas sends "215,5", which has to be read as 215.5.
        // Music gives its duration in seconds, so nothing is divided.
        QTest::newRow("music comma decimals")
            << Source::appleMusic << reply({"paused", "Song", "", "", "1,5", "215,5", "false"}) << true << "Song" << ""
            << false << false << "" << 1.5 << 215.5;
        // A number has to fill its field entirely. The leading blank makes the position 0, but the
        // rest of the reply is still used.
        QTest::newRow("leading blank") << Source::appleMusic << reply({"playing", "S", "A", "", " 12", "30", "false"})
                                       << true << "S" << "A" << true << false << "" << 0.0 << 30.0;
        QTest::newRow("trailing letter") << Source::appleMusic << reply({"playing", "S", "A", "", "12a", "30", "false"})
                                         << true << "S" << "A" << true << false << "" << 0.0 << 30.0;
        // Common number parsers accept both words, so they have to be caught separately; each
        // becomes 0.
        QTest::newRow("not a finite number")
            << Source::appleMusic << reply({"playing", "S", "A", "", "nan", "inf", "false"}) << true << "S" << "A" << true
            << false << "" << 0.0 << 0.0;
        // Signs and exponents are accepted, and a negative value is passed on without being raised
        // to 0.
        QTest::newRow("exponent and sign")
            << Source::appleMusic << reply({"playing", "S", "A", "", "+1e1", "-0.5", "false"}) << true << "S" << "A"
            << true << false << "" << 10.0 << -0.5;
        // "Playing" and "True" with capitals do not match, so the track counts as neither playing
        // nor shuffling. The reply is still a track.
        QTest::newRow("state and shuffle are exact")
            << Source::spotify << reply({"Playing", "S", "A", "", "1", "1000", "True"}) << true << "S" << "A" << false
            << false << "" << 1.0 << 1.0;
        // The space in the host makes the address invalid. The track is kept, just without
        // artwork.
        QTest::newRow("unparsable address")
            << Source::spotify << reply({"playing", "S", "A", "http://exa mple.com/x", "1", "1000", "false"}) << true
            << "S" << "A" << true << false << "" << 1.0 << 1.0;
        // Splitting gives eight fields: "One" becomes the artist, "Artist" the artwork, the empty
        // field a position of 0 and "3" the duration. "100" is not "true", so shuffling is off,
        // and the eighth field is ignored.
        QTest::newRow("tab in title shifts the fields")
            << Source::appleMusic << "playing\tPart\tOne\tArtist\t\t3\t100\tfalse" << true << "Part" << "One" << true
            << false << "Artist" << 0.0 << 3.0;
        QTest::newRow("fields after the seventh ignored")
            << Source::appleMusic << reply({"paused", "S", "A", "", "1", "2", "true", "more"}) << true << "S" << "A"
            << false << true << "" << 1.0 << 2.0;
        // A reply without a title yields no track at all, even though all seven fields are there.
        QTest::newRow("empty title") << Source::spotify << reply({"playing", "", "A", "", "1", "1000", "false"}) << false
                                     << "" << "" << false << false << "" << 0.0 << 0.0;
        // The shuffle field is missing, and a reply with fewer than seven fields is dropped as a
        // whole.
        QTest::newRow("six fields") << Source::spotify << reply({"playing", "S", "A", "", "1", "1000"}) << false << ""
                                    << "" << false << false << "" << 0.0 << 0.0;
        // The status scripts return an empty text for a stopped player.
        QTest::newRow("stopped") << Source::spotify << "" << false << "" << "" << false << false << "" << 0.0 << 0.0;
    }
    void replyParsing()
    {
        QFETCH(Source, source);
        QFETCH(QString, reply);
        Rig rig;
        rig.ports.applications.running.insert(MusicScripts::bundleIdentifier(source));
        rig.ports.scripts.setReply(source, reply);
        QVERIFY(rig.poll());

        QFETCH(bool, hasTrack);
        QCOMPARE(rig.music.track().has_value(), hasTrack);
        // Rows without a track hold mere fillers in the remaining columns, and there is no track
        // to compare them with.
        if (!hasTrack)
            return;
        const MusicController::Track &track = *rig.music.track();
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(bool, playing);
        QFETCH(bool, shuffling);
        QFETCH(QString, artwork);
        QFETCH(double, position);
        QFETCH(double, duration);
        QCOMPARE(track.source, source);
        QCOMPARE(track.title, title);
        QCOMPARE(track.artist, artist);
        QCOMPARE(track.isPlaying, playing);
        QCOMPARE(rig.music.isPlaying(), playing);
        QCOMPARE(track.isShuffling, shuffling);
        QCOMPARE(track.artworkURL.has_value(), !artwork.isEmpty());
        if (!artwork.isEmpty())
            QCOMPARE(track.artworkURL->toString(), artwork);
        QCOMPARE(track.position, position);
        QCOMPARE(track.duration, duration);
        // The clock stands still during the poll, so the sample time has to match it exactly.
        QCOMPARE(track.sampledAt, rig.clock.currentDateTime());
    }

    void choiceBetweenPlayers_data()
    {
        QTest::addColumn<QString>("spotify"); // the state, or empty for a script error
        QTest::addColumn<QString>("music");
        QTest::addColumn<QString>("chosen"); // empty: no track
        // A playing player wins over a paused one. When both are in the same state, Spotify is
        // chosen.
        QTest::newRow("music playing beats spotify paused") << "paused" << "playing" << "Music";
        QTest::newRow("both paused: spotify") << "paused" << "paused" << "Spotify";
        QTest::newRow("both playing: spotify") << "playing" << "playing" << "Spotify";
        // A failed script counts as no track from that player and does not spoil the other one's
        // answer.
        QTest::newRow("spotify fails, music paused") << "" << "paused" << "Music";
        QTest::newRow("both fail") << "" << "" << "";
    }
    void choiceBetweenPlayers()
    {
        QFETCH(QString, spotify);
        QFETCH(QString, music);
        QFETCH(QString, chosen);
        Rig rig;
        // Both players run in every row, so the choice rests on their replies alone.
        rig.ports.applications.running = {QStringLiteral("com.spotify.client"), QStringLiteral("com.apple.Music")};
        // Each player's own name serves as its track title, so the title shows which reply was
        // chosen. An empty state makes the script fail instead of answering.
        const auto answer = [&](Source source, const QString &state) {
            if (state.isEmpty())
                rig.ports.scripts.setResult(MusicScripts::statusScript(source),
                                            {std::nullopt, QStringLiteral("no such player")});
            else
                rig.ports.scripts.setReply(
                    source, reply({state, MusicScripts::rawValue(source), "A", "", "1", "100", "false"}));
        };
        answer(Source::spotify, spotify);
        answer(Source::appleMusic, music);
        QVERIFY(rig.poll());
        // When both scripts fail there is no track, and title and source name are both empty.
        QCOMPARE(rig.music.title(), chosen);
        QCOMPARE(rig.music.sourceName(), chosen);
    }

    void stoppedPlayerClearsTrack()
    {
        Rig rig;
        rig.ports.play(Source::spotify);
        QVERIFY(rig.poll());
        QVERIFY(rig.music.isPlaying());
        // The player is still running but answers as stopped, so the track has to go because of
        // the reply and not because the player left.
        rig.ports.scripts.setReply(Source::spotify, QString());
        QVERIFY(rig.poll());
        QVERIFY(!rig.music.track());
        QVERIFY(!rig.music.isPlaying());
    }

    void pollWithoutPlayerRunsNothingAndNotifiesNobody()
    {
        Rig rig;
        // Called directly because poll() waits for a signal, and with no player and no earlier
        // track none is sent.
        rig.music.refresh();
        QCoreApplication::processEvents();
        // One lookup for each of the two players. Finding neither has to end the poll before any
        // script is run.
        QCOMPARE(rig.ports.applications.lookups, 2);
        QVERIFY(rig.ports.scripts.scripts().isEmpty());
        QCOMPARE(rig.tracks.count(), 0);
        QCOMPARE(rig.artworks.count(), 0);
    }

    void everyPollAssignsTheTrack()
    {
        Rig rig;
        rig.ports.play(Source::appleMusic, false);
        QVERIFY(rig.poll());
        const MusicController::Track first = *rig.music.track();
        QVERIFY(rig.poll());
        // The second poll brings the same track and still sends the signal, so listeners cannot
        // take the signal as proof of a change.
        QCOMPARE(rig.tracks.count(), 2);
        QCOMPARE(*rig.music.track(), first);
    }

    void playerQuittingClearsTrackAndArtwork()
    {
        Rig rig;
        rig.spotifyWithArt(QStringLiteral("https://i.scdn.co/image/a"));
        QVERIFY(rig.poll());
        QCOMPARE(rig.ports.artwork.requests.size(), 1);
        // The test plays the downloader here: calling the stored callback is the finished
        // download. Decoding happens afterwards, so the cover is waited for.
        rig.ports.artwork.requests[0].done(png(QSize(4, 4)));
        QTRY_VERIFY_WITH_TIMEOUT(rig.music.artwork(), 20000);

        rig.ports.quit(Source::spotify);
        const qsizetype tracks = rig.tracks.count();
        rig.music.refresh(); // no player: cleared at once, on this thread
        QVERIFY(!rig.music.track());
        QVERIFY(!rig.music.artwork());
        QCOMPARE(rig.tracks.count(), tracks + 1);

        // The same address comes back with the player: it is fetched again.
        rig.spotifyWithArt(QStringLiteral("https://i.scdn.co/image/a"));
        QVERIFY(rig.poll());
        // Clearing the track also forgets which address was asked for last. Otherwise the
        // returning player would stay without a cover.
        QCOMPARE(rig.ports.artwork.requests.size(), 2);
    }

    void pollingRunsEveryIntervalOnTheClock()
    {
        Rig rig;
        rig.music.startPolling(2.0);
        QVERIFY(rig.music.isPolling());
        QCOMPARE(rig.ports.applications.lookups, 2); // at once
        // 1.9 seconds are just short of the interval; the next 0.1 completes it and brings the
        // second pair of lookups.
        rig.clock.advance(1.9);
        QCOMPARE(rig.ports.applications.lookups, 2);
        rig.clock.advance(0.1);
        QCOMPARE(rig.ports.applications.lookups, 4);

        rig.music.startPolling(2.0); // already polling: no refresh, no second timer
        QCOMPARE(rig.ports.applications.lookups, 4);
        // A second timer would double the rate of polling from here on.
        QCOMPARE(rig.clock.pendingTimers(), 1);

        rig.ports.play(Source::spotify);
        rig.clock.advance(2.0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.music.track(), 20000);
        rig.music.stopPolling();
        QVERIFY(!rig.music.isPolling());
        // Read after stopping, so the ten seconds that follow, long enough for five ticks, must
        // not add a single lookup.
        const int lookups = rig.ports.applications.lookups;
        rig.clock.advance(10);
        QCOMPARE(rig.ports.applications.lookups, lookups);
        QVERIFY(rig.music.track()); // the last track stays

        rig.music.startPolling(2.0);
        // Starting again after a stop polls at once, just as the first start did.
        QCOMPARE(rig.ports.applications.lookups, lookups + 2);
    }

    // Where the applications say when a player starts or ends, nothing wakes while none runs; a
    // player's arrival is seen at once and polled from then on, and its leaving puts the poll
    // back to sleep. Where they cannot say, the poll runs regardless.
    void pollSleepsWhileNoPlayerRuns_data()
    {
        QTest::addColumn<bool>("reportsChanges");
        QTest::newRow("told of changes") << true;
        QTest::newRow("cannot tell") << false;
    }
    void pollSleepsWhileNoPlayerRuns()
    {
        QFETCH(bool, reportsChanges);
        ManualClock clock;
        FakeMusicPorts ports;
        ports.applications.reportsChanges = reportsChanges;
        MusicController music(clock, ports.applications, ports.scripts, ports.artwork);
        music.startPolling(2.0);
        QVERIFY(music.isPolling());
        // Polling is switched on in both rows, but where changes are reported no timer is left
        // running while there is no player.
        QCOMPARE(clock.pendingTimers(), reportsChanges ? 0 : 1);

        ports.play(Source::spotify);
        ports.applications.report();
        // Without reports, only the next tick of the timer can notice the new player.
        if (!reportsChanges)
            clock.advance(2.0);
        QTRY_VERIFY_WITH_TIMEOUT(music.track(), 20000); // at once where told
        QCOMPARE(clock.pendingTimers(), 1);
        // Created only now, so the signal for the first track is not counted and the wait below is
        // for the later poll.
        QSignalSpy tracks(&music, &MusicController::trackChanged);
        const int lookups = ports.applications.lookups;
        clock.advance(2.0);
        QCOMPARE(ports.applications.lookups, lookups + 2);
        // That poll has to be finished before the player leaves, so that no reply is still on its
        // way when the track is expected to be gone.
        QTRY_VERIFY_WITH_TIMEOUT(!tracks.isEmpty(), 20000); // that poll is back

        ports.applications.running.clear();
        ports.applications.report();
        if (!reportsChanges)
            clock.advance(2.0);
        // Checked without waiting: finding no player clears the track right away, with no script
        // in between.
        QVERIFY(!music.track());
        clock.advance(0);
        QCOMPARE(clock.pendingTimers(), reportsChanges ? 0 : 1);

        music.stopPolling();
        ports.play(Source::spotify);
        ports.applications.report(); // not polling: nothing looks
        QVERIFY(!music.track());
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void artworkDownloadedOncePerAddress()
    {
        Rig rig;
        rig.spotifyWithArt(QStringLiteral("https://i.scdn.co/image/a"));
        QVERIFY(rig.poll());
        QVERIFY(rig.poll());
        // The second poll comes while the download is still unanswered. The address is remembered
        // when it is requested, not when the cover arrives, so there is still one request.
        QCOMPARE(rig.ports.artwork.requests.size(), 1);
        QCOMPARE(rig.ports.artwork.requests[0].url, QUrl(QStringLiteral("https://i.scdn.co/image/a")));
        rig.ports.artwork.requests[0].done(png(QSize(3, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(rig.music.artwork(), 20000);
        QCOMPARE(rig.music.artwork()->size(), QSize(3, 2));
        QVERIFY(rig.poll());
        QVERIFY(rig.music.artwork()); // kept across polls
    }

    void failedDownloadNotRetriedUntilTheAddressChanges_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        // The two ways to fail: the download brings nothing, or it brings bytes that do not decode
        // as an image.
        QTest::newRow("no data") << std::optional<QString>();
        QTest::newRow("not an image") << std::optional<QString>(QStringLiteral("<html>404</html>"));
    }
    void failedDownloadNotRetriedUntilTheAddressChanges()
    {
        QFETCH(std::optional<QString>, answer);
        Rig rig;
        rig.spotifyWithArt(QStringLiteral("https://i.scdn.co/image/a"));
        QVERIFY(rig.poll());
        rig.ports.artwork.requests[0].done(answer ? std::optional(answer->toUtf8()) : std::nullopt);
        // That no cover appears cannot be waited for, so decoding is run to its end before the
        // check.
        settle();
        QVERIFY(!rig.music.artwork());
        QVERIFY(rig.poll());
        QVERIFY(rig.poll());
        QCOMPARE(rig.ports.artwork.requests.size(), 1);

        rig.spotifyWithArt(QStringLiteral("https://i.scdn.co/image/b"));
        QVERIFY(rig.poll());
        QCOMPARE(rig.ports.artwork.requests.size(), 2);
        // Only the latest address is remembered. Going back to the first one is a change again, so
        // it is fetched a third time although it failed before.
        rig.spotifyWithArt(QStringLiteral("https://i.scdn.co/image/a"));
        QVERIFY(rig.poll());
        QCOMPARE(rig.ports.artwork.requests.size(), 3);
    }

    void lateArtworkIsDropped()
    {
        Rig rig;
        rig.spotifyWithArt(QStringLiteral("https://i.scdn.co/image/a"));
        QVERIFY(rig.poll());
        rig.spotifyWithArt(QStringLiteral("https://i.scdn.co/image/b"));
        QVERIFY(rig.poll());
        QCOMPARE(rig.ports.artwork.requests.size(), 2);

        // The answer for the first address comes after the track has moved on to the second, so
        // its cover must not be shown.
        rig.ports.artwork.requests[0].done(png(QSize(1, 1)));
        settle();
        QVERIFY(!rig.music.artwork());
        rig.ports.artwork.requests[1].done(png(QSize(2, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(rig.music.artwork(), 20000);
        QCOMPARE(rig.music.artwork()->size(), QSize(2, 2));
        // Covers a stale answer that arrives when the right cover is already in place; the 2 by 2
        // picture has to stay.
        rig.ports.artwork.requests[0].done(png(QSize(1, 1))); // even later: still dropped
        settle();
        QCOMPARE(rig.music.artwork()->size(), QSize(2, 2));
    }

    // While one poll waits on the worker, the ticks behind it are dropped instead of queueing up.
    void pollsBehindAWaitingOneAreDropped()
    {
        ManualClock clock;
        FakeRunningApplications applications;
        GatedScriptRunner scripts;
        NoArtwork artwork;
        applications.running.insert(QStringLiteral("com.spotify.client"));
        scripts.setReply(Source::spotify, reply({"playing", "Song", "Artist", "", "1", "200000", "false"}));
        MusicController music(clock, applications, scripts, artwork);
        QSignalSpy tracks(&music, &MusicController::trackChanged);

        music.startPolling(2.0);
        // Makes sure the first poll is really held on the worker before the clock moves on.
        QTRY_COMPARE_WITH_TIMEOUT(scripts.waiting(), 1, 20000);
        clock.advance(10.0); // five ticks while the first poll hangs
        scripts.open();
        QTRY_COMPARE_WITH_TIMEOUT(tracks.count(), 1, 20000);
        // A command queues behind whatever polls were handed over: once it has run, all have.
        music.next();
        const QString next = MusicScripts::commandScript(Source::spotify, MusicController::Command::next);
        QTRY_VERIFY_WITH_TIMEOUT(scripts.scripts().contains(next), 20000);
        // One status script and one command: had the five ticks been queued, their status scripts
        // would stand between the two.
        QCOMPARE(scripts.scripts(), (QStringList{spotifyStatus, next}));
        QCOMPARE(tracks.count(), 1);

        // Once the answer is back, the next tick polls again.
        clock.advance(2.0);
        QTRY_COMPARE_WITH_TIMEOUT(tracks.count(), 2, 20000);
    }

    // Spotify reports position 0 whatever the truth; the shown position moves on by the time played.
    void spotifyZeroPositionCarriesOn_data()
    {
        QTest::addColumn<QList<QStringList>>("steps"); // seconds later, state, title, position field
        QTest::addColumn<QList<double>>("positions");
        // Each step's first number is the time since the previous one. The reported position stays
        // 0, so the shown one is 0, then 0 + 2 = 2, then 2 + 2 = 4.
        QTest::newRow("playing: counts from the first sighting")
            << QList<QStringList>{{"0", "playing", "A", "0"}, {"2", "playing", "A", "0"}, {"2", "playing", "A", "0"}}
            << QList<double>{0, 2, 4};
        // A position other than 0 is believed and becomes the new base: 30.5, then 30.5 + 2 =
        // 32.5.
        QTest::newRow("a real reading replaces the estimate")
            << QList<QStringList>{{"0", "playing", "A", "0"}, {"2", "playing", "A", "30.5"}, {"2", "playing", "A", "0"}}
            << QList<double>{0, 30.5, 32.5};
        // What counts is whether the previous sample was playing. The first 2 seconds were, so 10
        // becomes 12. The 5 seconds and the 2 after them follow a paused sample and add nothing.
        // Only the last step adds again, giving 14.
        QTest::newRow("a pause holds it still")
            << QList<QStringList>{{"0", "playing", "A", "10"}, {"2", "paused", "A", "0"}, {"5", "paused", "A", "0"},
                                  {"2", "playing", "A", "0"}, {"2", "playing", "A", "0"}}
            << QList<double>{10, 12, 12, 12, 14};
        // A different title drops the old base, so the 50 seconds of the first track do not carry
        // into the second.
        QTest::newRow("a new track starts from 0")
            << QList<QStringList>{{"0", "playing", "A", "50"}, {"2", "playing", "B", "0"}, {"2", "playing", "B", "0"}}
            << QList<double>{50, 0, 2};
        // 199 + 4 would be 203, but the track lasts 200000 ms, so the position stops at 200.
        QTest::newRow("no further than the track's end")
            << QList<QStringList>{{"0", "playing", "A", "199"}, {"4", "playing", "A", "0"}} << QList<double>{199, 200};
    }
    void spotifyZeroPositionCarriesOn()
    {
        QFETCH(QList<QStringList>, steps);
        QFETCH(QList<double>, positions);
        Rig rig;
        rig.ports.applications.running.insert(QStringLiteral("com.spotify.client"));
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QStringList &step = steps[i];
            // Time passes before the new reply is polled, so the gap between two samples is
            // exactly the step's first number.
            rig.clock.advance(step[0].toDouble());
            rig.ports.scripts.setReply(Source::spotify, reply({step[1], step[2], "Artist", "", step[3], "200000", "false"}));
            QVERIFY(rig.poll());
            QCOMPARE(rig.music.position(), positions[i]);
        }
    }

    void zeroFromAnotherPlayerIsAReading()
    {
        Rig rig;
        rig.ports.applications.running.insert(QStringLiteral("com.apple.Music"));
        rig.ports.scripts.setReply(Source::appleMusic, reply({"playing", "A", "B", "", "40", "200", "false"}));
        QVERIFY(rig.poll());
        rig.clock.advance(2.0);
        rig.ports.scripts.setReply(Source::appleMusic, reply({"playing", "A", "B", "", "0", "200", "false"}));
        QVERIFY(rig.poll());
        // Only Spotify's zero is treated as unknown. From Music it means the start of the track,
        // so the shown position is 0 and not 40 + 2 = 42.
        QCOMPARE(rig.music.position(), 0.0);
    }

    void debugLinesOnlyWithTheVariable_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<bool>("written");
        QTest::newRow("unset") << std::optional<QString>() << false;
        // What counts is that the variable exists, not what it holds: an empty value also turns
        // the lines on.
        QTest::newRow("empty") << std::optional<QString>(QString()) << true;
        QTest::newRow("set") << std::optional<QString>(QStringLiteral("1")) << true;
    }
    void debugLinesOnlyWithTheVariable()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(bool, written);
        if (value)
            qputenv("PELLORI_DEBUG", value->toUtf8());
        else
            qunsetenv("PELLORI_DEBUG");
        QByteArray text;
        {
            // Stands before the rig, so it catches what the controller writes from its
            // construction on. The variable is set earlier still, so it is in place whenever the
            // controller looks at it.
            StderrCapture capture;
            Rig rig;
            rig.ports.applications.running.insert(QStringLiteral("com.apple.Music"));
            rig.ports.scripts.setResult(MusicScripts::statusScript(Source::appleMusic),
                                        {std::nullopt, QStringLiteral("player went away")});
            QVERIFY(rig.poll());
            QVERIFY(!rig.music.track());
            text = capture.text();
        }
        // Removed again so that the setting does not leak into whatever runs next in this process.
        qunsetenv("PELLORI_DEBUG");
        // Searches for the whole line with its line break instead of comparing everything, because
        // other output may have been captured too.
        QCOMPARE(text.contains("applescript error: player went away\n"), written);
    }
};

// Encoding and decoding a QImage needs no display, so the plain core application is enough for the
// covers as well.
QTEST_GUILESS_MAIN(TestMusicController)
#include "tst_music_controller.moc"
