// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/PelloriProcess.h"

#include <QDir>
#include <QMap>
#include <chrono>
#include <thread>

namespace {

// Context switches of each thread of the process so far, and the CPU time it used, in seconds.
struct Sample {
    QMap<qint64, qint64> switches; // by thread id
    qint64 mainSwitches = 0;
    double cpu = 0;
};

// The switches of the threads alive at `to` since `from`: a thread born in between counts whole,
// one that ended takes its count with it.
qint64 switchesBetween(const Sample &from, const Sample &to)
{
    qint64 n = 0;
    for (auto it = to.switches.cbegin(); it != to.switches.cend(); ++it)
        n += it.value() - from.switches.value(it.key(), 0);
    return n;
}

qint64 field(const QByteArray &status, const QByteArray &name)
{
    const qsizetype at = status.indexOf(name);
    if (at < 0)
        return 0;
    return status.mid(at + name.size()).trimmed().split('\n').value(0).trimmed().toLongLong();
}

Sample sample(qint64 pid)
{
    Sample s;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    for (const QString &task : QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(base + QStringLiteral("/task/") + task + QStringLiteral("/status"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray status = file.readAll();
        const qint64 n = field(status, "voluntary_ctxt_switches:") + field(status, "nonvoluntary_ctxt_switches:");
        s.switches.insert(task.toLongLong(), n);
        if (task.toLongLong() == pid)
            s.mainSwitches = n;
    }
    QFile stat(base + QStringLiteral("/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        s.cpu = double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return s;
}

} // namespace

// The built program left alone with no player on the bus: how often it wakes and how much CPU it
// takes. None of its timers runs then (the music polls only while a player is on the bus, the
// clipboard looks only after a copy), so the floor is 0, as for a bare Qt Quick window. A thread
// that ends in between takes its count with it. The bare software window idles beside it as the
// anchor. Run by hand, PELLORI_IDLE_SECONDS long (default 60); PELLORI_BINARY_UNDER_TEST
// measures another build of the program:
//   tests/support/isolated --x 1512x982 --dbus -- build/bench/e2e/bench_idle
class BenchIdle : public QObject
{
    Q_OBJECT

private slots:
    void idleWakeUps()
    {
        const int seconds = qEnvironmentVariableIntValue("PELLORI_IDLE_SECONDS") > 0
            ? qEnvironmentVariableIntValue("PELLORI_IDLE_SECONDS")
            : 60;
        PelloriProcess pellori;
        QVERIFY(pellori.launch());
        QTRY_VERIFY_WITH_TIMEOUT(pellori.process().state() == QProcess::Running, 5000);
        // The anchor idles beside it over the same seconds.
        QProcess anchor;
        anchor.start(QStringLiteral(ANCHOR_BINARY), {QStringLiteral("bare")});
        QVERIFY(anchor.waitForStarted(10000));
        const qint64 pid = pellori.process().processId();
        // Start-up (the first frames, the first polls) is not idling.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const Sample before = sample(pid);
        const Sample anchorBefore = sample(anchor.processId());
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const Sample after = sample(pid);
        const Sample anchorAfter = sample(anchor.processId());
        QCOMPARE(pellori.process().state(), QProcess::Running);
        QCOMPARE(anchor.state(), QProcess::Running);
        anchor.terminate();
        anchor.waitForFinished(5000);

        const auto report = [seconds](const char *who, const Sample &from, const Sample &to) {
            const double wakeUps = double(switchesBetween(from, to)) / seconds;
            const double mainWakeUps = double(to.mainSwitches - from.mainSwitches) / seconds;
            const double cpu = (to.cpu - from.cpu) / seconds * 100.0;
            qsizetype ended = 0;
            for (auto it = from.switches.cbegin(); it != from.switches.cend(); ++it)
                ended += !to.switches.contains(it.key());
            qInfo("%s idle %d s: %.2f wake-ups/s in all threads (main thread %.2f/s), %.3f %% of one CPU, "
                  "%lld of %lld threads ended", who, seconds, wakeUps, mainWakeUps, cpu, qlonglong(ended),
                  qlonglong(from.switches.size()));
        };
        report("pellori", before, after);
        report("bare window", anchorBefore, anchorAfter);
    }
};

QTEST_GUILESS_MAIN(BenchIdle)
#include "bench_idle.moc"
