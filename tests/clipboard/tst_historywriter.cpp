// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard history's writer thread: the newest state wins, every write is one whole state,
// and nothing submitted is lost when the writer goes away.
#include "clipboard/HistoryWriter.h"
#include "model/Storage.h"

#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// A write that records what it was given; the first one waits at a gate the test opens.
struct GatedWrites {
    QSemaphore started;
    QSemaphore gate;
    std::mutex mutex;
    QList<QByteArray> written;
    bool first = true;

    HistoryWriter::Write write()
    {
        return [this](const QString &, const QByteArray &bytes) {
            bool wait = false;
            {
                std::lock_guard lock(mutex);
                wait = std::exchange(first, false);
            }
            if (wait) {
                started.release();
                gate.acquire();
            }
            std::lock_guard lock(mutex);
            written.append(bytes);
            return true;
        };
    }
    QList<QByteArray> list()
    {
        std::lock_guard lock(mutex);
        return written;
    }
};

HistoryWriter::Encode state(const QByteArray &bytes)
{
    return [bytes] { return bytes; };
}

} // namespace

class TestHistoryWriter : public QObject
{
    Q_OBJECT

private slots:
    void statesThatWaitAreReplacedByNewerOnes()
    {
        GatedWrites writes;
        HistoryWriter writer(QStringLiteral("unused"), writes.write());
        writer.submit(state("1"));
        QVERIFY(writes.started.tryAcquire(1, 10000));
        // The first write is under way: these three wait, and only the newest is kept.
        writer.submit(state("2"));
        writer.submit(state("3"));
        writer.submit(state("4"));
        writes.gate.release();
        writer.flush();
        QCOMPARE(writes.list(), QList<QByteArray>({"1", "4"}));
    }

    void goingAwayWritesWhatWaits()
    {
        GatedWrites writes;
        {
            HistoryWriter writer(QStringLiteral("unused"), writes.write());
            writer.submit(state("1"));
            QVERIFY(writes.started.tryAcquire(1, 10000));
            writer.submit(state("last"));
            writes.gate.release();
        }
        QCOMPARE(writes.list(), QList<QByteArray>({"1", "last"}));
    }

    // A reader beside a stream of saves only ever finds one whole state in the file.
    void theFileAlwaysHoldsOneWholeState()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.json"));
        const auto generation = [](int n) {
            const QByteArray head = QByteArray::number(n) + ':';
            return head + QByteArray(200000 + n * 97, char('a' + n % 26)) + head;
        };
        std::atomic<bool> done = false;
        std::atomic<int> reads = 0;
        QStringList broken;
        std::thread reader([&] {
            while (!done || reads == 0) {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray bytes = file.readAll();
                const int n = bytes.left(bytes.indexOf(':')).toInt();
                if (bytes != generation(n))
                    broken.append(QStringLiteral("%1 bytes, starting %2").arg(bytes.size()).arg(n));
                ++reads;
            }
        });
        {
            HistoryWriter writer(path, &Storage::writeAtomically);
            for (int n = 1; n <= 300; ++n)
                writer.submit([generation, n] { return generation(n); });
        }
        done = true;
        reader.join();
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("; "))));
        QVERIFY(reads > 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), generation(300));
    }
};

QTEST_GUILESS_MAIN(TestHistoryWriter)
#include "tst_historywriter.moc"
