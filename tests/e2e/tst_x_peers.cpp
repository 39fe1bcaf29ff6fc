// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/PelloriProcess.h"

#include <QElapsedTimer>

#include <algorithm>

// The built program against X clients that flood it with what Qt acts on by itself (changes of the
// root's properties, drags with long type lists): the main loop keeps answering, and the card
// still opens afterwards.
class TestXPeers : public QObject
{
    Q_OBJECT

private slots:
    void init() { PelloriProcess::forgetEverything(); }

    void rootPropertyFloods_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("flood"); // "panel" stands for the panel's window
        const QString properties = QStringLiteral(ROOT_PROPERTY_FLOOD);
        // Each write 10,000 values long.
        QTest::newRow("_NET_WORKAREA") << properties
                                       << QStringList{"_NET_WORKAREA", "CARDINAL", "10000", "3000", "0", "0", "1512", "982"};
        QTest::newRow("_NET_SUPPORTED") << properties << QStringList{"_NET_SUPPORTED", "ATOM", "10000", "3000"};
        QTest::newRow("XdndEnter, 1,000 types") << QStringLiteral(XDND_ENTER_FLOOD) << QStringList{"panel", "1000", "10000"};
    }
    void rootPropertyFloods()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, flood);
        PelloriProcess pellori;
        STEP(pellori.start());
        const Desktop::WindowId panel = pellori.panel().id;
        QVERIFY(panel);

        flood.replaceInStrings(QStringLiteral("panel"), QString::number(panel));
        QProcess peer;
        peer.start(program, flood);
        QVERIFY(peer.waitForStarted(10000));
        double slowest = 0;
        int pings = 0;
        QElapsedTimer flooding;
        flooding.start();
        // Until the peer is done, and a second more for what the program still has queued.
        QElapsedTimer after;
        while (!after.isValid() || after.elapsed() < 1000) {
            const double ms = Desktop::ping(panel, 20000);
            QVERIFY2(ms >= 0, "a ping went unanswered for 20 s");
            slowest = std::max(slowest, ms);
            ++pings;
            if (!after.isValid() && peer.state() == QProcess::NotRunning)
                after.start();
            QTest::qWait(10);
        }
        QCOMPARE(peer.exitCode(), 0);
        qInfo("%s: %d pings over %lld ms, the slowest answered after %.1f ms", QTest::currentDataTag(), pings,
              flooding.elapsed(), slowest);
        STEP(pellori.hoverOpenReported());
    }
};

QTEST_GUILESS_MAIN(TestXPeers)
#include "tst_x_peers.moc"
