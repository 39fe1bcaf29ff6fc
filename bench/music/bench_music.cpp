/*
 * Times MusicController::refresh() over the Linux MPRIS classes, in one test with two test players
 * and in another with none started. Both tests build the same chain: one LinuxMprisPlayers feeds
 * the application lookup and the script runner, and the controller works through those two. The
 * poll lambda goes first to report(), which averages CPU and wall time, and then to QBENCHMARK.
 * Without a session bus the run is skipped.
 */
#include "music/TestPlayers.h"

#include "music/MusicController.h"
#include "platform/ArtworkLoader.h"
#include "platform/linux/LinuxMprisPlayers.h"
#include "platform/linux/LinuxRunningApplications.h"
#include "platform/linux/LinuxScriptRunner.h"
#include "support/ManualClock.h"

#include <QSignalSpy>
#include <QtTest>
#include <ctime>

namespace {

class NoArtwork : public ArtworkLoader
{
public:
    // Done is never called, so no artwork fetch adds to the measured time.
    void load(const QUrl &, Done) override {}
};

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

// What one music poll costs this process over the real lookup and runner on a session bus.
class BenchMusic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("run under dbus-run-session");
    }

    void pollWithTwoPlayers()
    {
        auto spotify = startTestPlayer(QStringLiteral("spotify"),
                                       {"--status", "Paused", "--title", "One", "--artist", "A,B", "--art",
                                        "https://i.scdn.co/image/x", "--length-us", "200000000", "--position-us", "1"});
        auto other = startTestPlayer(QStringLiteral("vlc.instance1"),
                                     {"--status", "Playing", "--title", "Two", "--artist", "C", "--length-us",
                                      "100000000", "--position-us", "5000000"});
        QVERIFY(spotify && other);
        ManualClock clock;
        LinuxMprisPlayers players;
        LinuxRunningApplications applications(players);
        LinuxScriptRunner runner(players);
        NoArtwork artwork;
        MusicController music(clock, applications, runner, artwork);
        QSignalSpy tracks(&music, &MusicController::trackChanged);
        const auto poll = [&] {
            // The count is taken before refresh(), so a signal sent during the call itself also
            // ends the wait. The timed poll therefore runs from the request to the track's
            // arrival.
            const qsizetype before = tracks.count();
            music.refresh();
            QVERIFY(QTest::qWaitFor([&] { return tracks.count() > before; }, 5000));
        };
        // This untimed first poll keeps one-time set-up out of the averages and lets the title
        // check confirm that the playing track wins over the paused one.
        poll();
        QCOMPARE(music.title(), QStringLiteral("Two"));
        report("poll, two players", 200, poll);
        QBENCHMARK { poll(); }
    }

    void idlePoll()
    {
        ManualClock clock;
        LinuxMprisPlayers players;
        LinuxRunningApplications applications(players);
        LinuxScriptRunner runner(players);
        NoArtwork artwork;
        MusicController music(clock, applications, runner, artwork);
        const auto poll = [&] { music.refresh(); };
        report("idle poll, no player", 2000, poll);
        QBENCHMARK { poll(); }
    }

private:
    template<typename Poll>
    void report(const char *what, int rounds, Poll poll)
    {
        // QBENCHMARK runs the whole function again; measure once.
        if (m_reported.contains(what))
            return;
        m_reported.insert(what);
        QElapsedTimer wall;
        wall.start();
        const double cpu = cpuSeconds();
        for (int i = 0; i < rounds; ++i)
            poll();
        // Seconds become microseconds per poll: 0.1 s of CPU over 200 rounds gives 500 us. Wall
        // time starts from nanoseconds, hence the division by 1e3.
        const double cpuUs = (cpuSeconds() - cpu) / rounds * 1e6;
        const double wallUs = double(wall.nsecsElapsed()) / rounds / 1e3;
        qInfo("%s: %.0f us CPU (all threads of this process), %.0f us wall, per poll over %d polls", what, cpuUs,
              wallUs, rounds);
    }

    QSet<QByteArray> m_reported;
};

QTEST_GUILESS_MAIN(BenchMusic)
#include "bench_music.moc"
