// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/PelloriProcess.h"
#include "support/FakeStatusNotifierWatcher.h"

#include <QMap>
#include <algorithm>
#include <thread>

namespace {

struct Resident {
    double rss = 0; // MiB
    double pss = 0;
    // Written pages (heap, stacks, relocated data): this process's alone, unlike PSS and the
    // clean private pages, which move with whatever else maps the same libraries.
    double dirty = 0;
};

// The whole process as /proc/PID/smaps_rollup adds it up.
Resident resident(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    Resident r;
    if (!file.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 2 && f[0] == "Rss:")
            r.rss = f[1].toDouble() / 1024;
        else if (f.size() >= 2 && f[0] == "Pss:")
            r.pss = f[1].toDouble() / 1024;
        else if (f.size() >= 2 && f[0] == "Private_Dirty:")
            r.dirty = f[1].toDouble() / 1024;
    }
    return r;
}

// Rss and Pss per mapped file (anonymous memory by its kind), largest first.
void printMappings(const char *who, qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QMap<QByteArray, Resident> byName;
    QByteArray name;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.isEmpty() || f[0].isEmpty())
            continue;
        if (f[0].contains('-') && f.size() >= 5) {
            name = f.size() >= 6 ? f[5] : QByteArray("[anon]");
        } else if (f[0] == "Rss:") {
            byName[name].rss += f[1].toDouble() / 1024;
        } else if (f[0] == "Pss:") {
            byName[name].pss += f[1].toDouble() / 1024;
        }
    }
    QList<std::pair<QByteArray, Resident>> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        sorted.append({it.key(), it.value()});
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second.rss > b.second.rss; });
    qInfo("%s, mappings by Rss (MiB):", who);
    for (qsizetype i = 0; i < std::min<qsizetype>(sorted.size(), 40); ++i)
        qInfo("  %6.2f rss %6.2f pss  %s", sorted[i].second.rss, sorted[i].second.pss, sorted[i].first.constData());
}

// Settles a moment so start-up's passing allocations are gone, as they are for a user.
Resident settled(qint64 pid)
{
    QTest::qWait(1000);
    return resident(pid);
}

Resident anchor(const QString &kind, bool printIt)
{
    QProcess p;
    p.setProgram(QStringLiteral(ANCHOR_BINARY));
    p.setArguments({kind});
    p.start();
    if (!p.waitForStarted(10000))
        return {};
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains("shown") && clock.elapsed() < 20000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    const Resident r = err.contains("shown") ? settled(p.processId()) : Resident{};
    if (printIt)
        printMappings(qPrintable(QStringLiteral("anchor ") + kind), p.processId());
    p.terminate();
    p.waitForFinished(5000);
    return r;
}

} // namespace

// Resident (RSS), proportional (PSS) and private dirty memory of the program once every mode has been shown,
// against anchors measured in the same run: a bare Qt Quick window, and the same with the Qt
// Quick modules the program's views import. Reported, not asserted. BENCH_RUNS=N (default 3);
// BENCH_SMAPS=1 also lists the mappings of the last run; BENCH_TRAY=sni puts a StatusNotifierItem
// watcher on the bus first, as a desktop with a tray host has (the tray icon then goes through the
// platform's own tray, without widgets). Run by hand:
//   tests/support/isolated --x 1512x982 --dbus -- build/bench/e2e/bench_memory
class BenchMemory : public QObject
{
    Q_OBJECT

private slots:
    void afterEveryMode()
    {
        const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 3;
        const bool smaps = qEnvironmentVariableIntValue("BENCH_SMAPS") > 0;
        FakeStatusNotifierWatcherThread watcher;
        if (qgetenv("BENCH_TRAY") == "sni")
            QVERIFY(watcher.start());
        for (int run = 1; run <= runs; ++run) {
            const bool last = smaps && run == runs;
            const Resident bare = anchor(QStringLiteral("bare"), false);
            const Resident modules = anchor(QStringLiteral("modules"), last);
            QVERIFY2(bare.rss > 0 && modules.rss > 0, "an anchor did not show");

            PelloriProcess::forgetEverything();
            PelloriProcess s;
            STEP(s.start());
            STEP(s.hoverOpen());
            for (int i = 0; i < 4; ++i) {
                const QString shown = PelloriProcess::lastModule();
                QVERIFY(Desktop::key("ctrl+Right"));
                QTRY_VERIFY_WITH_TIMEOUT(PelloriProcess::lastModule() != shown, 20000);
            }
            const Resident pellori = settled(s.process().processId());
            if (last)
                printMappings("pellori", s.process().processId());
            s.stop();

            qInfo("run %d: RSS %.1f MiB (bare %.1f, modules %.1f: %.2fx / %.2fx), "
                  "PSS %.1f MiB (bare %.1f, modules %.1f: %.2fx / %.2fx), "
                  "private dirty %.1f MiB (bare %.1f, modules %.1f: %.2fx / %.2fx)",
                  run, pellori.rss, bare.rss, modules.rss, pellori.rss / bare.rss, pellori.rss / modules.rss,
                  pellori.pss, bare.pss, modules.pss, pellori.pss / bare.pss, pellori.pss / modules.pss,
                  pellori.dirty, bare.dirty, modules.dirty, pellori.dirty / bare.dirty, pellori.dirty / modules.dirty);
        }
    }
};

QTEST_MAIN(BenchMemory)
#include "bench_memory.moc"
