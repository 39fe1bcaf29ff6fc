// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/PelloriProcess.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sched.h>

// What one open and close of the card costs the built program, against a bare Qt Quick window of
// the open panel's size animating a rounded card of the card's size for the same 0.22 s
// (open_anchor), measured in the same run: CPU time of all the process's threads (from
// /proc/PID/task/*/schedstat), paints (the scene graph renderer's per-frame timing line) and
// dropped frames (a gap of more than 1.5 frames at 60 Hz between two paints of one animation
// counts the frames that fit in it). Three conditions: no compositor, xcompmgr, and both
// processes pinned to two cores that stress-ng keeps busy. Reported, not asserted. Run by hand:
//   tests/support/isolated --x 1512x982 -- build/bench/e2e/bench_open_cost
// BENCH_RUNS (default 3) runs of BENCH_CYCLES (default 10) opens and closes each;
// PELLORI_BINARY_UNDER_TEST measures another build of the program.

namespace {

constexpr double kFrameMs = 1000.0 / 60;
constexpr double kStepsPerAnimation = 0.22 * 60; // the program's animation ticks at 60 Hz for 0.22 s
constexpr int kSettleMs = 700;                   // an open or close and its last frame, with room

int envInt(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// Nanoseconds on a CPU of all the process's threads so far.
qint64 cpuNanoseconds(qint64 pid)
{
    qint64 total = 0;
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(base + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (file.open(QIODevice::ReadOnly))
            total += file.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

// The two last CPUs this process may run on.
QString twoCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return {};
    QList<int> cores;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set))
            cores << i;
    if (cores.size() < 3)
        return {};
    return QStringLiteral("%1,%2").arg(cores[cores.size() - 2]).arg(cores.last());
}

// A process that draws a card and is told to open and close it.
class Subject
{
public:
    virtual ~Subject() = default;
    virtual bool start() = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual QProcess &process() = 0;

    // Reads standard error for `ms`, stamping each paint as it arrives.
    void pump(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            process().waitForReadyRead(1);
            m_pending += process().readAllStandardError();
            qsizetype end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                if (m_pending.left(end).contains("time in renderer"))
                    m_paints << m_clock.nsecsElapsed() / 1e6;
                m_pending.remove(0, end + 1);
            }
        }
    }
    QList<double> takePaints() { return std::exchange(m_paints, {}); }
    void startClock() { m_clock.start(); }

private:
    QElapsedTimer m_clock;
    QByteArray m_pending;
    QList<double> m_paints;
};

const QString kPaintLog = QStringLiteral("QT_LOGGING_RULES=qt.scenegraph.time.renderer.debug=true");

class Pellori : public Subject
{
public:
    bool start() override
    {
        PelloriProcess::forgetEverything();
        Desktop::moveTo(m_pellori.frames.farAway);
        if (!m_pellori.launch({kPaintLog}))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (m_pellori.panelFrame() != m_pellori.frames.closed && waited.elapsed() < 20000)
            pump(20);
        return m_pellori.panelFrame() == m_pellori.frames.closed;
    }
    void open() override { Desktop::moveTo(m_pellori.frames.onNotch); }
    // The tasks page's field holds the card open when the pointer leaves: Escape closes it.
    void close() override
    {
        Desktop::moveTo(m_pellori.frames.farAway);
        Desktop::key(QStringLiteral("Escape"));
    }
    QProcess &process() override { return m_pellori.process(); }

private:
    PelloriProcess m_pellori;
};

class Anchor : public Subject
{
public:
    ~Anchor() override
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool start() override
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), kPaintLog.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(OPEN_ANCHOR_BINARY), {});
        if (!m_process.waitForStarted(10000))
            return false;
        pump(1500); // its first frames
        return m_process.state() == QProcess::Running;
    }
    void open() override { m_process.write("open\n"); }
    void close() override { m_process.write("close\n"); }
    QProcess &process() override { return m_process; }

private:
    QProcess m_process;
};

struct Figures {
    double cpuMs = 0;        // per open + close
    double paintsOpen = 0;   // per open
    double paintsClose = 0;  // per close
    double dropped = 0;      // per open + close
};

// Frames missing between the paints of one animation (paints less than 100 ms apart).
int droppedIn(const QList<double> &paints)
{
    int dropped = 0;
    for (qsizetype i = 1; i < paints.size(); ++i) {
        const double gap = paints[i] - paints[i - 1];
        if (gap > 1.5 * kFrameMs && gap < 100)
            dropped += int(std::lround(gap / kFrameMs)) - 1;
    }
    return dropped;
}

Figures measure(Subject &subject, int cycles, const QString &cores)
{
    Figures f;
    if (!cores.isEmpty()) {
        QProcess pin;
        pin.setStandardOutputFile(QProcess::nullDevice());
        pin.start(QStringLiteral("taskset"), {"-a", "-p", "-c", cores, QString::number(subject.process().processId())});
        pin.waitForFinished(10000);
    }
    subject.startClock();
    // One unmeasured round: the first open builds what later ones reuse.
    subject.open();
    subject.pump(kSettleMs);
    subject.close();
    subject.pump(kSettleMs);
    subject.takePaints();
    const qint64 pid = subject.process().processId();
    const qint64 before = cpuNanoseconds(pid);
    for (int i = 0; i < cycles; ++i) {
        subject.open();
        subject.pump(kSettleMs);
        const QList<double> opening = subject.takePaints();
        subject.close();
        subject.pump(kSettleMs);
        const QList<double> closing = subject.takePaints();
        f.paintsOpen += opening.size();
        f.paintsClose += closing.size();
        f.dropped += droppedIn(opening) + droppedIn(closing);
    }
    f.cpuMs = (cpuNanoseconds(pid) - before) / 1e6 / cycles;
    f.paintsOpen /= cycles;
    f.paintsClose /= cycles;
    f.dropped /= cycles;
    return f;
}

QString describe(const Figures &f)
{
    return QStringLiteral("%1 ms CPU, paints %2 open / %3 close (%4 per step), %5 dropped")
        .arg(f.cpuMs, 0, 'f', 1)
        .arg(f.paintsOpen, 0, 'f', 1)
        .arg(f.paintsClose, 0, 'f', 1)
        .arg((f.paintsOpen + f.paintsClose) / (2 * kStepsPerAnimation), 0, 'f', 2)
        .arg(f.dropped, 0, 'f', 1);
}

} // namespace

class BenchOpenCost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Desktop::isUsable()); }

    void openAndClose_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::addColumn<bool>("busy");
        QTest::newRow("no compositor") << false << false;
        QTest::newRow("xcompmgr") << true << false;
        QTest::newRow("two busy cores") << false << true;
    }
    void openAndClose()
    {
        QFETCH(bool, composited);
        QFETCH(bool, busy);
        const int runs = envInt("BENCH_RUNS", 3);
        const int cycles = envInt("BENCH_CYCLES", 10);

        QProcess compositor;
        if (composited) {
            compositor.start(QStringLiteral("xcompmgr"), {});
            QVERIFY2(compositor.waitForStarted(), "xcompmgr");
            QTRY_VERIFY_WITH_TIMEOUT(Desktop::isComposited(), 20000);
        }
        QString cores;
        QProcess stress;
        if (busy) {
            cores = twoCores();
            QVERIFY2(!cores.isEmpty(), "fewer than three CPUs");
            stress.start(QStringLiteral("stress-ng"), {"--quiet", "--cpu", "2", "--taskset", cores});
            QVERIFY2(stress.waitForStarted(), "stress-ng");
            QTest::qWait(500);
        }

        QList<double> ratios;
        for (int run = 1; run <= runs; ++run) {
            Figures anchor, pellori;
            {
                Anchor a;
                QVERIFY2(a.start(), "the anchor did not start");
                anchor = measure(a, cycles, cores);
            }
            {
                Pellori p;
                QVERIFY2(p.start(), "the program did not start");
                pellori = measure(p, cycles, cores);
            }
            const double ratio = pellori.cpuMs / anchor.cpuMs;
            ratios << ratio;
            qInfo("run %d: anchor %s", run, qPrintable(describe(anchor)));
            qInfo("run %d: pellori %s; CPU %.2fx the anchor", run, qPrintable(describe(pellori)), ratio);
        }
        std::sort(ratios.begin(), ratios.end());
        qInfo("CPU per open + close: %.2fx the anchor (median of %d runs; %.2f to %.2f)", ratios[ratios.size() / 2],
              runs, ratios.first(), ratios.last());

        for (QProcess *helper : {&stress, &compositor}) {
            if (helper->state() == QProcess::NotRunning)
                continue;
            helper->terminate();
            if (!helper->waitForFinished(5000)) {
                helper->kill();
                helper->waitForFinished(5000);
            }
        }
    }
};

QTEST_MAIN(BenchOpenCost)
#include "bench_open_cost.moc"
