// SPDX-License-Identifier: GPL-3.0-or-later
// The strip and a desktop panel along the top edge, Xfce's: below the panel while there is one,
// at the top edge when the panel is elsewhere or gone, followed as it comes and goes.
#include "desktop/PelloriProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <csignal>

namespace {

// Where the desktop's work area starts, as the window manager publishes it.
int workAreaTop()
{
    const QList<std::uint32_t> area = Desktop::listProperty(Desktop::rootWindow(), "_NET_WORKAREA", 6 /* CARDINAL */);
    return area.size() >= 4 ? int(area.at(1)) : -1;
}

} // namespace

class TestTopPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Desktop::isUsable()); }

    void followsThePanel_data()
    {
        QTest::addColumn<QByteArray>("position");
        QTest::addColumn<bool>("isAtTop");
        QTest::newRow("panel at the top") << QByteArray("p=6;x=0;y=0") << true;
        QTest::newRow("panel at the bottom") << QByteArray("p=8;x=0;y=0") << false;
    }
    void followsThePanel()
    {
        QFETCH(QByteArray, position);
        QFETCH(bool, isAtTop);
        Desktop::warp(Desktop::farAway);
        // A page without a text field: the composer's caret would hold the card open.
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
        PelloriProcess pellori;
        QVERIFY(pellori.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        // No panel yet: at the very top, as always.
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);

        // One panel along the edge, holding only a clock.
        Desktop::configureXfcePanel(position, 28, "clock");
        QProcess panel;
        panel.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        panel.setStandardErrorFile(QProcess::nullDevice());
        panel.start(QStringLiteral("xfce4-panel"), {});
        QVERIFY(panel.waitForStarted());
        const auto stopPanel = qScopeGuard([&] {
            panel.terminate();
            if (!panel.waitForFinished(5000))
                panel.kill();
            panel.waitForFinished(5000);
            // The settings daemon the panel started keeps its settings in memory: the next
            // panel must read the file again.
            const uint daemon =
                QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.xfce.Xfconf")).value();
            if (daemon > 0)
                ::kill(pid_t(daemon), SIGTERM);
            (void)QTest::qWaitFor(
                [] {
                    return !QDBusConnection::sessionBus()
                                .interface()
                                ->isServiceRegistered(QStringLiteral("org.xfce.Xfconf"))
                                .value();
                },
                10000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!Desktop::windowFrame(QStringLiteral("xfce4-panel")).isEmpty(), 20000);
        const QRect panelFrame = Desktop::windowFrame(QStringLiteral("xfce4-panel"));
        if (!isAtTop) {
            QTRY_VERIFY_WITH_TIMEOUT(workAreaTop() == 0, 20000);
            Desktop::holdsFor(1000, [&] { return pellori.panelFrame() == Desktop::closedPanel; },
                              "the strip left the top edge");
            return;
        }
        int top = 0;
        QTRY_VERIFY_WITH_TIMEOUT((top = workAreaTop()) > 0, 20000);
        QCOMPARE(top, panelFrame.bottom() + 1);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanelBelow(top), 20000);
        Desktop::keepShot(QStringLiteral("xfce-top-panel-closed"), QRect(440, 0, 632, 240));

        // The panel's own middle stays the panel's: resting there opens nothing.
        QVERIFY(Desktop::glide(QPoint(756, top / 2)));
        Desktop::holdsFor(500, [&] { return pellori.panelFrame() == Desktop::closedPanelBelow(top); },
                          "resting on the panel opened the card");
        QVERIFY(Desktop::glide(Desktop::onNotch + QPoint(0, top)));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::openPanelBelow(top), 20000);
        Desktop::keepShot(QStringLiteral("xfce-top-panel-open"), QRect(440, 0, 632, 240));
        QVERIFY(Desktop::glide(Desktop::farAway));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanelBelow(top), 20000);

        // The panel gone, its room is given back and the strip rises to the edge.
        panel.terminate();
        QVERIFY(panel.waitForFinished(10000));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);
    }
};

QTEST_MAIN(TestTopPanel)
#include "tst_top_panel.moc"
