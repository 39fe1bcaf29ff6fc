// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/TestPlayers.h"

#include "music/MusicController.h"
#include "platform/ArtworkLoader.h"
#include "platform/linux/LinuxMprisPlayers.h"
#include "platform/linux/LinuxRunningApplications.h"
#include "platform/linux/LinuxScriptRunner.h"
#include "support/ManualClock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

namespace {

// Drops each request without ever calling Done, so the artwork address a test player reports leads
// to no download here and the figures hold no image work.
class NoArtwork : public ArtworkLoader
{
public:
    void load(const QUrl &, Done) override {}
};

double cpuSeconds()
{
    // This clock adds up the CPU time of all threads in the process and stands still while they
    // sleep, so waiting for a reply costs nothing here but does show in the wall time.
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
        // A skip in initTestCase skips every test function, so without a session bus nothing is
        // measured.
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
        // The lookup and the runner share this one object. Locals are destroyed in reverse order,
        // so the controller goes first and the players last; keep this order.
        LinuxMprisPlayers players;
        LinuxRunningApplications applications(players);
        LinuxScriptRunner runner(players);
        NoArtwork artwork;
        MusicController music(clock, applications, runner, artwork);
        QSignalSpy tracks(&music, &MusicController::trackChanged);
        const auto poll = [&] {
            // The count is taken before refresh(), so a trackChanged emitted during the call
            // itself is not missed. Each poll needs a new emission, even when the track is the
            // same as before.
            const qsizetype before = tracks.count();
            music.refresh();
            QVERIFY(QTest::qWaitFor([&] { return tracks.count() > before; }, 5000));
        };
        poll();
        // One player is paused and the other playing; the title must come from the playing one.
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
        // No signal is awaited here, so only the refresh() call itself is timed.
        const auto poll = [&] { music.refresh(); };
        report("idle poll, no player", 2000, poll);
        QBENCHMARK { poll(); }
    }

    // Resident memory while a player reports a 10 MB title, against the same rig with a short
    // one: what a huge value costs once the reply is built and the big string is gone.
    void hugeTitleMemory()
    {
        QTemporaryDir dir;
        QFile titleFile(dir.filePath(QStringLiteral("title")));
        QVERIFY(titleFile.open(QIODevice::WriteOnly));
        // Passed through a file because Linux does not accept a single command-line argument of
        // this length.
        titleFile.write(QByteArray(10 * 1024 * 1024, 't'));
        titleFile.close();
        ManualClock clock;
        LinuxMprisPlayers players;
        LinuxRunningApplications applications(players);
        LinuxScriptRunner runner(players);
        NoArtwork artwork;
        MusicController music(clock, applications, runner, artwork);
        QSignalSpy tracks(&music, &MusicController::trackChanged);
        const auto polls = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const qsizetype before = tracks.count();
                music.refresh();
                QVERIFY(QTest::qWaitFor([&] { return tracks.count() > before; }, 20000));
            }
        };
        {
            // The short title goes through the same path 20 times first, so one-time allocations
            // are already in the baseline. The player ends with this scope, which frees its bus
            // name for the next one.
            auto player = startTestPlayer(QStringLiteral("vlc.instance2"), {"--status", "Playing", "--title", "Short"});
            QVERIFY(player);
            polls(20);
        }
        // The baseline is read only after the lookup has seen the first player leave.
        QTRY_VERIFY_WITH_TIMEOUT(players.others().isEmpty(), 20000);
        const qint64 idle = residentKiB();
        auto player = startTestPlayer(QStringLiteral("vlc.instance2"),
                                      {"--status", "Playing", "--title-file", titleFile.fileName()});
        QVERIFY(player);
        polls(1);
        const qint64 first = residentKiB();
        polls(20);
        const qint64 after = residentKiB();
        // VmHWM is the peak over the whole life of the process, so earlier test functions count
        // towards it too.
        qInfo("10 MB title: title kept %lld units; resident %lld KiB idle, %+lld KiB after one poll, "
              "%+lld KiB after 21 polls; peak %lld KiB",
              qlonglong(music.title().size()), qlonglong(idle), qlonglong(first - idle), qlonglong(after - idle),
              qlonglong(statusKiB("VmHWM:")));
    }

private:
    // Returns the number after `field`, or -1 when the file cannot be opened or has no such line.
    // With "VmRSS:", a line "VmRSS:   20480 kB" is cut to "20480 kB" and gives 20480.
    static qint64 statusKiB(const QByteArray &field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }
    static qint64 residentKiB() { return statusKiB("VmRSS:"); }

    // Averages over `rounds` calls: 0.5 s of CPU over 200 rounds is reported as 2500 us per poll.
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
        const double cpuUs = (cpuSeconds() - cpu) / rounds * 1e6;
        const double wallUs = double(wall.nsecsElapsed()) / rounds / 1e3;
        qInfo("%s: %.0f us CPU (all threads of this process), %.0f us wall, per poll over %d polls", what, cpuUs,
              wallUs, rounds);
    }

    // Labels already reported. It outlives a single run of a test function, and a second report
    // under the same label is dropped, so each needs its own.
    QSet<QByteArray> m_reported;
};

QTEST_GUILESS_MAIN(BenchMusic)
#include "bench_music.moc"
