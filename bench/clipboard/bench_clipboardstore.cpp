// SPDX-License-Identifier: GPL-3.0-or-later
// What a tick of the clipboard history costs: an idle one, and one that records a large text.
#include "support/FakePasteboard.h"
#include "support/ManualClock.h"
#include "clipboard/ClipboardStore.h"
#include "model/Storage.h"

#include <QElapsedTimer>
#include <QFile>

#include <QTemporaryDir>
#include <algorithm>
#include <QTest>

class BenchClipboardStore : public QObject
{
    Q_OBJECT

    static QString bigText(qsizetype bytes, QChar fill)
    {
        // Mostly ASCII with some lines and an accent, like a log or a source file.
        QString line = QString(79, fill);
        line[10] = QChar(0x00E9);
        line += QLatin1Char('\n');
        QString text;
        text.reserve(bytes);
        while (text.size() < bytes)
            text += line;
        text.truncate(bytes);
        return text;
    }

private slots:
    void idleTick()
    {
        QTemporaryDir dir;
        FakePasteboard pasteboard;
        ManualClock clock;
        ClipboardStore store(pasteboard, clock, dir.filePath(QStringLiteral("clipboard.json")));
        store.start(1.0);
        pasteboard.copyFromElsewhere(QStringLiteral("something"));
        clock.advance(1.0);

        const int reads = pasteboard.changeCountReads;
        int ticks = 0;
        QBENCHMARK {
            clock.advance(1.0);
            ++ticks;
        }
        // One read of the counter per tick, nothing else.
        QCOMPARE(pasteboard.changeCountReads - reads, ticks);
        QCOMPARE(pasteboard.contentReads(), 2);
    }

    // One copy of a large text seen by a tick, with a history of 19 others: poll, compare, insert,
    // and the one save handed to the writer thread (a text above the limit is only measured).
    // Each round starts from a fresh store so that only the tick is timed.
    void recordedCopy_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("historySize");
        // 1 MB of these texts is a little more in UTF-8, still under the 1 MiB limit.
        QTest::newRow("1 MB into short texts") << qsizetype(1000000) << qsizetype(20);
        QTest::newRow("1 MB into 1 MB texts") << qsizetype(1000000) << qsizetype(1000000);
        QTest::newRow("10 MB, above the limit") << qsizetype(10 << 20) << qsizetype(20);
    }
    void recordedCopy()
    {
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, historySize);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clipboard.json"));
        {
            FakePasteboard pasteboard;
            ManualClock clock;
            ClipboardStore seed(pasteboard, clock, path);
            seed.start(1.0);
            for (int i = 0; i < 19; ++i) {
                pasteboard.copyFromElsewhere(bigText(historySize, QChar('a' + i)));
                clock.advance(1.0);
            }
        }
        const QString text = bigText(size, QLatin1Char('x'));
        QList<double> ms;
        for (int round = 0; round < 7; ++round) {
            QFile::copy(path, path + QStringLiteral(".seed"));
            FakePasteboard pasteboard;
            ManualClock clock;
            ClipboardStore store(pasteboard, clock, path);
            store.start(1.0);
            pasteboard.copyFromElsewhere(text);
            QElapsedTimer timer;
            timer.start();
            clock.advance(1.0);
            ms.append(double(timer.nsecsElapsed()) / 1e6);
            QCOMPARE(store.count(), size <= ClipboardStore::maximumTextBytes ? 20 : 19);
            store.flush();
            QFile::remove(path);
            QFile::rename(path + QStringLiteral(".seed"), path);
        }
        std::sort(ms.begin(), ms.end());
        qInfo("%s: median %.1f ms, fastest %.1f ms, slowest %.1f ms (7 rounds)", QTest::currentDataTag(),
              ms.at(3), ms.first(), ms.last());
        QTest::setBenchmarkResult(ms.at(3), QTest::WalltimeMilliseconds);
    }

    // The part of a save that is the file system's: a 10 MB file written atomically.
    void atomicWriteOfTenMegabytes()
    {
        QTemporaryDir dir;
        const QByteArray bytes(10 << 20, 'x');
        QBENCHMARK {
            Storage::writeAtomically(dir.filePath(QStringLiteral("f.json")), bytes);
        }
    }

    void displayTextOfTenMegabytes()
    {
        const QString text = bigText(10 << 20, QLatin1Char('x'));
        QString shown;
        QBENCHMARK {
            shown = ClipboardStore::displayText(text);
        }
        QVERIFY(shown.size() < 1100);
    }
};

QTEST_GUILESS_MAIN(BenchClipboardStore)
#include "bench_clipboardstore.moc"
