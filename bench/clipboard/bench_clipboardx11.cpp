// The clipboard history over the X11 pasteboard, with xclip owning large texts: what a tick costs
// the main thread, and how long it stays blocked while another client reads our copy back.
#include "support/ManualClock.h"
#include "clipboard/ClipboardStore.h"
#include "platform/linux/LinuxPasteboard.h"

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
