// SPDX-License-Identifier: GPL-3.0-or-later
// Changes of the root's work area held back by the throttle still reach Qt, the newest last.
#include "platform/linux/X11EventThrottle.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

class TestX11EventThrottle : public QObject
{
    Q_OBJECT

private slots:
    void qtLearnsTheNewestWorkArea_data()
    {
        QTest::addColumn<QString>("writes");  // before the last one, each 4,000 values long
        QTest::addColumn<QRect>("last");
        QTest::newRow("one change") << "0" << QRect(0, 30, 1512, 952);
        QTest::newRow("a flood") << "2000" << QRect(40, 0, 1472, 982);
        QTest::newRow("a flood, back to the whole screen") << "2000" << QRect(0, 0, 1512, 982);
    }
    void qtLearnsTheNewestWorkArea()
    {
        QFETCH(QString, writes);
        QFETCH(QRect, last);
        X11EventThrottle throttle;
        QScreen *screen = QGuiApplication::primaryScreen();
        // A start that differs from every row's end.
        flood({"0", "0", "1000", "900"}, "0");
        QTRY_COMPARE_WITH_TIMEOUT(screen->availableGeometry(), QRect(0, 0, 1000, 900), 20000);

        flood({QString::number(last.x()), QString::number(last.y()), QString::number(last.width()),
               QString::number(last.height())},
              writes);
        QTRY_COMPARE_WITH_TIMEOUT(screen->availableGeometry(), last, 20000);
    }

private:
    static void flood(const QStringList &last, const QString &writes)
    {
        QProcess peer;
        peer.start(QStringLiteral(ROOT_PROPERTY_FLOOD), QStringList{"_NET_WORKAREA", "CARDINAL", "4000", writes} + last);
        QVERIFY(peer.waitForFinished(20000));
        QCOMPARE(peer.exitCode(), 0);
    }
};

QTEST_MAIN(TestX11EventThrottle)
#include "tst_x11eventthrottle.moc"
