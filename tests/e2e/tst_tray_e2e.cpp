// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon in real tray hosts from the desktop: trayer (XEmbed) and the panel of the xfce
// desktop with its status tray (StatusNotifierItem). Left and right clicks open the menu,
// "Settings…" opens the window and "Quit Pellori" ends the program, from the mouse and the keys.
#include "desktop/PelloriProcess.h"

#include <algorithm>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <memory>

namespace {

// The strip along the bottom of the screen where both hosts sit.
const QRect kBottom(0, 982 - 40, 1512, 40);

int luminance(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// Where the icon is drawn: the dark pixels inside the light panel along the bottom edge.
QRect iconOnScreen()
{
    const QImage strip = Desktop::grab().copy(kBottom);
    QRect panel;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if (luminance(strip.pixel(x, y)) > 180)
                panel |= QRect(x, y, 1, 1);
    QRect icon;
    for (int y = panel.top(); y <= panel.bottom(); ++y)
        for (int x = panel.left(); x <= panel.right(); ++x)
            if (luminance(strip.pixel(x, y)) < 90)
                icon |= QRect(x, y, 1, 1);
    return icon.translated(kBottom.topLeft());
}

// Some of the black desktop above the icon is covered: a menu is open there.
// A menu is light and several lines tall; a host's one-line tooltip over a resting hand is not.
bool menuAbove(const QRect &icon)
{
    const QRect above = QRect(icon.center().x() - 300, icon.top() - 160, 600, 160).intersected(QRect(0, 0, 1512, 982));
    const QImage area = Desktop::grab().copy(above);
    int top = area.height(), bottom = -1;
    for (int y = 0; y < area.height(); y += 2)
        for (int x = 0; x < area.width(); x += 2)
            if (luminance(area.pixel(x, y)) > 120) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom - top >= 40;
}

bool clickAt(const QRect &icon, int button)
{
    if (!Desktop::moveTo(icon.center()))
        return false;
    Desktop::click(button);
    return true;
}

bool keys(const QStringList &chords)
{
    for (const QString &chord : chords)
        if (!Desktop::key(chord))
            return false;
    return true;
}

} // namespace

class TestTrayEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus"); }

    void menuFromBothButtons_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("settings"); // keys that choose "Settings…" in the open menu
        QTest::addColumn<QStringList>("quit");
        const QStringList byArrows{"Down", "Return"}, quitByArrows{"Down", "Down", "Return"};
        const QStringList byShortcut{"ctrl+comma"}, quitByShortcut{"ctrl+q"};
        // A left click opens our own menu; a right click the host's under StatusNotifierItem.
        QTest::newRow("XEmbed, left click") << "trayer" << 1 << byShortcut << quitByShortcut;
        QTest::newRow("XEmbed, right click") << "trayer" << 3 << byArrows << quitByShortcut;
        QTest::newRow("StatusNotifierItem, left click") << "xfce4-panel" << 1 << byShortcut << quitByShortcut;
        QTest::newRow("StatusNotifierItem, right click") << "xfce4-panel" << 3 << byArrows << quitByArrows;
    }
    void menuFromBothButtons()
    {
        QFETCH(QString, host);
        QFETCH(int, button);
        QFETCH(QStringList, settings);
        QFETCH(QStringList, quit);
        QProcess tray;
        const auto stopTray = qScopeGuard([&] {
            tray.terminate();
            if (!tray.waitForFinished(5000))
                tray.kill();
            tray.waitForFinished(5000);
        });
        QVERIFY(startHost(tray, host));

        PelloriProcess pellori;
        QVERIFY(pellori.launch({"PELLORI_DEBUG="}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        QRect icon;
        QTRY_VERIFY_WITH_TIMEOUT(!(icon = iconOnScreen()).isEmpty(), 15000);
        // Monochrome at 18 × 18, drawn dark on the light panel.
        QVERIFY2(icon.width() <= 18 && icon.height() <= 18, qPrintable(QDebug::toString(icon)));
        Desktop::keepShot(QStringLiteral("tray-") + host, kBottom);

        QVERIFY(!menuAbove(icon));
        QVERIFY(clickAt(icon, button));
        QTRY_VERIFY_WITH_TIMEOUT(menuAbove(icon), 10000);
        Desktop::keepShot(QStringLiteral("tray-menu-") + host + QString::number(button),
                          QRect(0, 982 - 200, 1512, 200));
        QVERIFY(keys(settings));
        QTRY_VERIFY_WITH_TIMEOUT(!Desktop::windowFrame(QStringLiteral("Pellori Settings")).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!menuAbove(icon), 20000);

        // Soon after the first: within the double-click time when the machine is quick.
        QVERIFY(clickAt(icon, button));
        QTRY_VERIFY_WITH_TIMEOUT(menuAbove(icon), 10000);
        QVERIFY(keys(quit));
        QVERIFY2(pellori.process().waitForFinished(10000), "still running after Quit Pellori");
        QCOMPARE(pellori.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(pellori.process().exitCode(), 0);
    }

private:
    static bool startHost(QProcess &tray, const QString &host)
    {
        tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (host == QLatin1String("trayer")) {
            // A light tray, as on a light desktop theme.
            tray.start(host, {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
                              "--transparent", "false", "--tint", "0xf6f5f4", "--SetDockType", "true"});
            if (!tray.waitForStarted(5000))
                return false;
            return QTest::qWaitFor([] { return !Desktop::windowFrame(QStringLiteral("panel")).isEmpty(); }, 10000);
        }
        // One panel holding only the status tray, along the bottom edge of the screen.
        Desktop::configureXfcePanel("p=8;x=0;y=0", 26, "systray");
        tray.start(host, {});
        if (!tray.waitForStarted(5000))
            return false;
        // Its status tray answers for StatusNotifierItems once it is up.
        return QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus()
                    .interface()
                    ->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"))
                    .value();
            },
            15000);
    }
};

QTEST_GUILESS_MAIN(TestTrayEndToEnd)
#include "tst_tray_e2e.moc"
