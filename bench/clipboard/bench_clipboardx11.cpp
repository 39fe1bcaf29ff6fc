// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard history over the X11 pasteboard, with xclip owning large texts: what a tick costs
// the main thread, and how long it stays blocked while another client reads our copy back.
#include "support/CountingPasteboard.h"
#include "support/ManualClock.h"
#include "clipboard/ClipboardStore.h"
#include "platform/linux/LinuxPasteboard.h"
#include "model/Storage.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

QString bigText(qsizetype bytes, QChar fill)
{
    QString line = QString(79, fill);
    line += QLatin1Char('\n');
    QString text;
    text.reserve(bytes);
    while (text.size() < bytes)
        text += line;
    text.truncate(bytes);
    return text;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The longest time the main thread went without serving its event loop.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, msSince(m_last));
            m_last.restart();
        });
        m_last.start();
        m_timer.start();
    }
    double longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_last;
    double m_longest = 0;
};

// Runs the event loop until `done` or the timeout, checking every millisecond. QTRY_* and qWait
// sleep 10 ms at a time, which would show as gaps of their own.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start();
    if (!done())
        loop.exec();
    return done();
}

} // namespace

class BenchClipboardX11 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock;

    static void xclipOwns(QProcess &process, const QString &text, LinuxPasteboard &pasteboard)
    {
        const qint64 before = pasteboard.changeCount();
        process.start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard"});
        process.waitForStarted();
        process.write(text.toUtf8());
        process.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() != before, 30000);
    }
    static void release(QProcess *owner)
    {
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
        owner->kill();
        owner->waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 10000);
    }

private slots:
    void idleTick()
    {
        LinuxPasteboard pasteboard;
        ClipboardStore store(pasteboard, m_clock, m_dir.filePath(QStringLiteral("idle.json")));
        store.start(1.0);
        QBENCHMARK {
            m_clock.advance(1.0);
        }
    }

    void recordedCopy_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("100 kB") << qsizetype(100 << 10);
        QTest::newRow("1 MiB") << qsizetype(1 << 20);
    }
    // A fresh store each round, so that a tick saves only the one large text.
    void recordedCopy()
    {
        QFETCH(qsizetype, size);
        LinuxPasteboard pasteboard;
        const QString path = m_dir.filePath(QStringLiteral("record.json"));
        const QString text = bigText(size, QLatin1Char('x'));
        QList<double> readMs, tickMs;
        for (int round = 0; round < 5; ++round) {
            QFile::remove(path);
            ClipboardStore store(pasteboard, m_clock, path);
            store.start(1.0);
            auto owner = std::make_unique<QProcess>();
            xclipOwns(*owner, text, pasteboard);
            QElapsedTimer timer;
            timer.start();
            m_clock.advance(1.0);  // poll: starts the read
            tickMs.append(msSince(timer));
            QTRY_VERIFY_WITH_TIMEOUT(store.count() == 1, 30000);
            readMs.append(msSince(timer));
            QCOMPARE(store.entries().first().text.size(), text.size());
            release(owner.get());
        }
        qInfo("%s: tick %.1f ms, tick to recorded %.1f ms (medians of 5)", QTest::currentDataTag(),
              median(tickMs), median(readMs));
        QTest::setBenchmarkResult(median(tickMs), QTest::WalltimeMilliseconds);
    }

    // The anchor for the gaps below: the longest one in a second of doing nothing.
    void idleGaps()
    {
        StallMeter meter;
        spinUntil([] { return false; }, 1000);
        qInfo("idle (anchor): longest main-loop gap %.1f ms in 1 s", meter.longest());
        QTest::setBenchmarkResult(meter.longest(), QTest::WalltimeMilliseconds);
    }

    // Five different texts copied one after another in other clients, each seen by a tick: the
    // longest main-loop gap over the whole run, and what the saves wrote per recorded copy.
    // 10 MB texts are above the limit and skipped; 1 MiB ones fill the history.
    void copiesInARow_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("fullHistory");
        QTest::newRow("five 10 MB texts") << qsizetype(10 << 20) << false;
        QTest::newRow("five 1 MiB texts into 20 of 1 MiB") << qsizetype(1 << 20) << true;
    }
    void copiesInARow()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, fullHistory);
        LinuxPasteboard x11;
        CountingPasteboard pasteboard(x11);
        const QString path = m_dir.filePath(QStringLiteral("row.json"));
        QFile::remove(path);
        std::atomic<qint64> bytesWritten = 0;
        std::atomic<int> writes = 0;
        ClipboardStore store(pasteboard, m_clock, path, [&](const QString &file, const QByteArray &bytes) {
            bytesWritten += bytes.size();
            ++writes;
            return Storage::writeAtomically(file, bytes);
        });
        store.start(1.0);
        if (fullHistory) {
            for (int i = 0; i < 20; ++i)
                store.copy(ClipboardStore::Entry{QUuid::createUuid(), bigText(size - 1, QChar('A' + i))});
        }
        store.flush();
        const qint64 bytesBefore = bytesWritten;
        const int writesBefore = writes;
        const int countBefore = store.count();

        QStringList texts;
        for (int i = 0; i < 5; ++i)
            texts << bigText(size - 1, QChar('a' + i));
        StallMeter meter;
        for (const QString &text : texts) {
            // Owned by a Qt client: it says its size up front, as most desktop programs do.
            QProcess owner;
            const qint64 before = x11.changeCount();
            owner.start(QStringLiteral(CLIPBOARD_OWNER), {"--repeat", QString::number(size - 1), text.left(1)});
            QVERIFY(spinUntil([&] { return x11.changeCount() != before; }, 30000));
            m_clock.advance(1.0);
            QVERIFY(spinUntil([&] { return pasteboard.settled(); }, 30000));
            const qint64 owned = x11.changeCount();
            owner.kill();
            QVERIFY(spinUntil([&] { return x11.changeCount() != owned; }, 10000));
            owner.waitForFinished();
        }
        store.flush();
        const double longest = meter.longest();
        const int recorded = fullHistory ? 5 : store.count() - countBefore;
        qInfo("%s: longest main-loop gap %.1f ms (store's longest answer handling %.1f ms); %d recorded; %d saves, "
              "%.1f MB written (%.1f MB per recorded copy)",
              QTest::currentDataTag(), longest, pasteboard.longestAnswerMs, recorded, writes - writesBefore,
              double(bytesWritten - bytesBefore) / 1e6,
              recorded ? double(bytesWritten - bytesBefore) / 1e6 / recorded : 0.0);
        QTest::setBenchmarkResult(longest, QTest::WalltimeMilliseconds);
    }

    // A text far above the limit from xclip, which does not say its size: the reader takes the
    // whole transfer and drops it, off the main thread, and xclip keeps its selection.
    void longTextFromXclip()
    {
        LinuxPasteboard x11;
        CountingPasteboard pasteboard(x11);
        ClipboardStore store(pasteboard, m_clock, m_dir.filePath(QStringLiteral("long.json")));
        store.start(1.0);
        const QString text = bigText(50 << 20, QLatin1Char('q'));
        QProcess owner;
        xclipOwns(owner, text, x11);
        const qint64 owned = x11.changeCount();
        StallMeter meter;
        QElapsedTimer timer;
        timer.start();
        m_clock.advance(1.0);
        QVERIFY(spinUntil([&] { return pasteboard.settled(); }, 70000));
        const double ms = msSince(timer);
        qInfo("xclip, 50 MB: read and dropped in %.0f ms; longest main-loop gap %.1f ms; %d recorded; xclip %s",
              ms, meter.longest(), int(store.count()),
              x11.changeCount() == owned ? "still owns the clipboard" : "lost the clipboard");
        release(&owner);
        QTest::setBenchmarkResult(ms, QTest::WalltimeMilliseconds);
    }

    // An owner that never answers holds the clipboard: a tick asks it, and the main loop runs on.
    void ownerThatNeverAnswers()
    {
        LinuxPasteboard x11;
        CountingPasteboard pasteboard(x11);
        ClipboardStore store(pasteboard, m_clock, m_dir.filePath(QStringLiteral("hang.json")));
        store.start(1.0);
        QProcess owner;
        const qint64 before = x11.changeCount();
        owner.start(QStringLiteral(CLIPBOARD_OWNER), {"--hang", "never given"});
        QVERIFY(owner.waitForStarted());
        QVERIFY(spinUntil([&] { return x11.changeCount() != before; }, 10000));

        StallMeter meter;
        QElapsedTimer timer;
        timer.start();
        m_clock.advance(1.0);
        const double tickMs = msSince(timer);
        // Past the read's own time limit, so that its end is inside the measurement too.
        QVERIFY(spinUntil([&] { return pasteboard.settled(); }, 10000));
        const double settledMs = msSince(timer);
        qInfo("hanging owner: tick %.2f ms; read gave up after %.0f ms; longest main-loop gap %.1f ms; %d recorded",
              tickMs, settledMs, meter.longest(), int(store.count()));
        const qint64 owned = x11.changeCount();
        owner.kill();
        owner.waitForFinished();
        QVERIFY(spinUntil([&] { return x11.changeCount() != owned; }, 10000));
        QTest::setBenchmarkResult(meter.longest(), QTest::WalltimeMilliseconds);
    }

    void copyBackReadByAnotherClient()
    {
        LinuxPasteboard pasteboard;
        ClipboardStore store(pasteboard, m_clock, m_dir.filePath(QStringLiteral("back.json")));
        const QString text = bigText(10 << 20, QLatin1Char('z'));
        QElapsedTimer timer;
        timer.start();
        store.copy(ClipboardStore::Entry{QUuid::createUuid(), text});
        const double copyMs = msSince(timer);

        StallMeter meter;
        QProcess reader;
        QSignalSpy finished(&reader, &QProcess::finished);
        timer.restart();
        reader.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        const double transferMs = msSince(timer);
        QCOMPARE(reader.readAllStandardOutput().size(), text.toUtf8().size());
        qInfo("10 MB copy back: copy() %.1f ms; xclip -o took %.1f ms; longest main-thread stall meanwhile "
              "%.1f ms", copyMs, transferMs, meter.longest());
        QTest::setBenchmarkResult(meter.longest(), QTest::WalltimeMilliseconds);
    }
};

QTEST_MAIN(BenchClipboardX11)
#include "bench_clipboardx11.moc"
