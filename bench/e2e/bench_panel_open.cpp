// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/PelloriProcess.h"

#include <QApplication>
#include <algorithm>
#include <thread>

namespace {

// Milliseconds from the fork to the first line of `process`'s standard error holding `marker`,
// or -1 when none came within 20 s. The clock runs from before the start.
double untilLine(QProcess &process, const QByteArray &marker, const QElapsedTimer &clock, QByteArray &seen)
{
    while (!seen.contains(marker) && clock.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(0);
        seen += process.readAllStandardError();
        if (seen.contains(marker))
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return seen.contains(marker) ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

// The bare software-drawn Qt Quick window, timed the same way to its first frameSwapped.
double anchorFirstFrame()
{
    QProcess anchor;
    anchor.setProgram(QStringLiteral(ANCHOR_BINARY));
    anchor.setArguments({QStringLiteral("bare")});
    QElapsedTimer clock;
    clock.start();
    anchor.start();
    QByteArray seen;
    const double ms = anchor.waitForStarted(10000) ? untilLine(anchor, "shown", clock, seen) : -1;
    anchor.terminate();
    anchor.waitForFinished(5000);
    return ms;
}

// The program from the fork to its "first frame" line, a later start with the files the last one
// left; `knownRenderer` keeps the renderer verdict it cached, otherwise it is removed so this
// start asks the probe again.
double pelloriFirstFrame(bool knownRenderer)
{
    const QString verdict = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/Pellori/renderer");
    if (!knownRenderer)
        QFile::remove(verdict);
    else if (!QFileInfo::exists(verdict))
        return -1;
    Desktop::warp(Desktop::farAway);
    PelloriProcess s;
    QElapsedTimer clock;
    clock.start();
    if (!s.launch({QStringLiteral("PELLORI_DEBUG=")}))
        return -1;
    QByteArray seen;
    const double ms = untilLine(s.process(), "first frame", clock, seen);
    s.stop();
    return ms;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

// From the pointer's arrival on the notch to the "open module=" line and to the first frame at
// the full open size, over several opens of the tasks page. Reported, not asserted.
// BENCH_SETTLE_MS=N waits N ms after start-up before the first open.
class BenchPanelOpen : public QObject
{
    Q_OBJECT

private slots:
    void firstFrame();
    void hoverAtFirstFrame();
    void startWithShelf_data();
    void startWithShelf();
    void hoverToOpen()
    {
        constexpr int opens = 10;
        PelloriProcess::forgetEverything();
        PelloriProcess s;
        STEP(s.start());
        // A hand reaches the notch a while after the program started, not within its first frames.
        const int settle = qEnvironmentVariableIntValue("BENCH_SETTLE_MS");
        if (settle > 0)
            QTest::qWait(settle);

        QList<double> toLine, toFrame, moveCost;
        for (int i = 0; i < opens; ++i) {
            QVERIFY(Desktop::warp(Desktop::farAway));
            const QPoint below(Desktop::onNotch.x(), Desktop::closedPanel.bottom() + 30);
            QVERIFY(Desktop::glide(below));
            const int linesBefore = s.linesStartingWith("open module=");

            QElapsedTimer clock;
            clock.start();
            QVERIFY(Desktop::moveBy(Desktop::onNotch - below));
            // The pointer is on the notch by the time xdotool returns: time from there.
            const double arrived = clock.nsecsElapsed() / 1e6;
            moveCost << arrived;
            double line = -1, frame = -1;
            while ((line < 0 || frame < 0) && clock.elapsed() < 5000) {
                QCoreApplication::processEvents();
                s.process().waitForReadyRead(0);
                const double now = clock.nsecsElapsed() / 1e6 - arrived;
                if (line < 0 && s.linesStartingWith("open module=") > linesBefore)
                    line = now;
                if (frame < 0 && s.panelFrame() == Desktop::openPanel)
                    frame = now;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            QVERIFY2(line >= 0 && frame >= 0, "the panel did not open");
            toLine << line;
            toFrame << frame;
            qInfo("open %2d: line %6.1f ms, full frame %6.1f ms", i + 1, line, frame);

            QVERIFY(Desktop::key("Escape"));
            STEP(s.waitClosed());
        }
        const auto mean = [](const QList<double> &values, qsizetype from) {
            double sum = 0;
            for (qsizetype i = from; i < values.size(); ++i)
                sum += values[i];
            return sum / double(values.size() - from);
        };
        qInfo("first open: line %.1f ms, full frame %.1f ms", toLine[0], toFrame[0]);
        qInfo("later opens (mean of %d): line %.1f ms, full frame %.1f ms", opens - 1, mean(toLine, 1),
              mean(toFrame, 1));
        qInfo("one xdotool motion run: %.1f ms (mean)", mean(moveCost, 0));
    }
};

// From the fork to the first frame swapped: the program with the renderer's verdict cached and
// without (the probe runs), against the bare software window in the same run, rounds taken in
// turn so a busy moment of the machine falls on all three. BENCH_RUNS=N rounds (default 3),
// after one round not counted that makes the program's files and brings everything into the page
// cache.
void BenchPanelOpen::firstFrame()
{
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 3;
    QList<double> bare, known, unknown;
    PelloriProcess::forgetEverything();
    for (int run = 0; run <= runs; ++run) {
        const double probed = pelloriFirstFrame(false);
        const double cached = pelloriFirstFrame(true);
        const double anchor = anchorFirstFrame();
        QVERIFY2(probed > 0 && cached > 0 && anchor > 0, "no first frame");
        if (run == 0)
            continue;
        unknown << probed;
        known << cached;
        bare << anchor;
        qInfo("run %d: fork to first frame: bare %.1f ms, verdict known %.1f ms (%.2fx), probe %.1f ms (%.2fx)",
              run, anchor, cached, cached / anchor, probed, probed / anchor);
    }
    qInfo("median of %d: bare %.1f ms, verdict known %.1f ms (%.2fx), probe %.1f ms (%.2fx)", runs, median(bare),
          median(known), median(known) / median(bare), median(unknown), median(unknown) / median(bare));
}

// A hand that reaches the notch as soon as the strip is on screen, while the card and its pages
// are still being built: from the pointer's arrival to the "open module=" line, for that first open
// of each of BENCH_RUNS starts (default 3). The later opens of hoverToOpen are the reference.
// BENCH_AFTER_FRAME_MS=N sets out N ms after the first frame instead of at once.
void BenchPanelOpen::hoverAtFirstFrame()
{
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 3;
    const int afterFrame = qEnvironmentVariableIntValue("BENCH_AFTER_FRAME_MS");
    PelloriProcess::forgetEverything();
    QList<double> toLine, arrivedAfterFrame;
    for (int run = 0; run <= runs; ++run) {
        const QPoint below(Desktop::onNotch.x(), Desktop::closedPanel.bottom() + 30);
        QVERIFY(Desktop::warp(below));
        PelloriProcess s;
        QElapsedTimer sinceFork;
        sinceFork.start();
        QVERIFY(s.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QByteArray seen;
        const double frame = untilLine(s.process(), "first frame", sinceFork, seen);
        QVERIFY2(frame > 0, "no first frame");
        while (sinceFork.nsecsElapsed() / 1e6 < frame + afterFrame)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(Desktop::moveBy(Desktop::onNotch - below));
        const double arrived = clock.nsecsElapsed() / 1e6;
        const double arrivedSinceFork = sinceFork.nsecsElapsed() / 1e6;
        const double line = untilLine(s.process(), "open module=", clock, seen);
        QVERIFY2(line > 0, "the panel did not open");
        s.stop();
        if (run == 0)
            continue; // the round that brings everything into the page cache
        toLine << line - arrived;
        arrivedAfterFrame << arrivedSinceFork - frame;
        qInfo("run %d: arrived %.1f ms after the first frame, line %.1f ms after the arrival", run,
              arrivedAfterFrame.last(), toLine.last());
    }
    qInfo("median of %d: arrived %.1f ms after the first frame, line %.1f ms after the arrival", runs,
          median(arrivedAfterFrame), median(toLine));
}

void BenchPanelOpen::startWithShelf_data()
{
    QTest::addColumn<int>("items");
    QTest::newRow("empty") << 0;
    QTest::newRow("100000") << 100000;
}

// From fork to the closed panel on screen and to the shelf's list being loaded (which runs beside
// the start), and resident memory once it is there, with a shelf of `items` files (made here,
// empty, in one folder of the test's home).
void BenchPanelOpen::startWithShelf()
{
    QFETCH(int, items);
    PelloriProcess::forgetEverything();
    const QString folder = QDir::home().filePath(QStringLiteral("shelf-files"));
    QDir().mkpath(folder);
    QByteArray json = "[";
    for (int i = 0; i < items; ++i) {
        const QString path = folder + QStringLiteral("/file-%1.txt").arg(i);
        if (!QFileInfo::exists(path)) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        json += (i ? ",\"" : "\"") + path.toUtf8() + '"';
    }
    json += ']';
    PelloriProcess::writeFile(PelloriProcess::dataPath(QStringLiteral("shelf.json")), json);

    // Both rows start with the renderer's verdict known: the probe is timed in firstFrame.
    if (!QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                           + QStringLiteral("/Pellori/renderer"))) {
        PelloriProcess warmUp;
        QVERIFY(warmUp.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QElapsedTimer clock;
        clock.start();
        QByteArray seen;
        QVERIFY(untilLine(warmUp.process(), "first frame", clock, seen) > 0);
    }
    Desktop::warp(Desktop::farAway);
    PelloriProcess s;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(s.launch({QStringLiteral("PELLORI_DEBUG=")}));
    QByteArray seen;
    double firstFrame = -1, loaded = -1;
    while (s.panel().id == 0 && clock.elapsed() < 20000) {
        s.process().waitForReadyRead(0);
        seen += s.process().readAllStandardError();
        if (firstFrame < 0 && seen.contains("first frame"))
            firstFrame = clock.nsecsElapsed() / 1e6;
        if (loaded < 0 && seen.contains("shelf loaded"))
            loaded = clock.nsecsElapsed() / 1e6;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double mapped = clock.nsecsElapsed() / 1e6;
    QVERIFY2(s.panel().id != 0, "no panel");
    if (firstFrame < 0)
        firstFrame = untilLine(s.process(), "first frame", clock, seen);
    if (loaded < 0)
        loaded = untilLine(s.process(), "shelf loaded", clock, seen);
    STEP(s.waitClosed());
    QTest::qWait(1000);
    QFile status(QStringLiteral("/proc/%1/status").arg(s.process().processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QByteArray rss;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS"))
            rss = line.simplified();
    }
    qInfo("%d items: fork to panel mapped %.1f ms, to first frame %.1f ms, to shelf loaded %.1f ms, %s", items,
          mapped, firstFrame, loaded, rss.constData());
}

QTEST_MAIN(BenchPanelOpen)
#include "bench_panel_open.moc"
