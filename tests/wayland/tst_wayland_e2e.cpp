// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaylandSession.h"

// Pellori started in a Wayland session with XWayland, driven through the compositor.
class TestWaylandSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), "runs in the isolated Wayland session");
        QVERIFY(Desktop::pointer().x() >= 0); // XWayland, from a connection of the test's own
        QVERIFY(m_pointer.start());
        // Out of the way of the strip before the program starts.
        QVERIFY(m_pointer.moveTo(756, 500));
        // The user's own choice of platform is not Pellori's: start as a session would.
        QVERIFY(m_pellori.launch({"QT_QPA_PLATFORM", "PELLORI_WAYLAND=0", "PELLORI_DEBUG="}));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.errorOutput().contains("started notch="), 20000);
    }

    // The strip is an X window at the top centre, not a window the compositor tiles.
    void panelIsAnXWindowAtTheTopCentre()
    {
        const qint64 pid = m_pellori.process().processId();
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.panelFrame() == Desktop::closedPanel, 20000);
        for (const auto &[viewPid, shell] : swayViews())
            QVERIFY2(viewPid != pid, qPrintable("Pellori has a managed " + shell + " window"));
    }

    void hoverOpensAndLeavingCloses()
    {
        QVERIFY(hoverStrip(m_pointer, m_pellori));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.panelFrame() == Desktop::openPanel, 20000);
        // The compositor refuses the X focus the open panel asks for; that is no reason to close.
        QVERIFY(m_pointer.moveTo(Desktop::openPanel.center().x(), 150));
        QVERIFY(m_pointer.moveTo(Desktop::openPanel.left() + 20, 100));
        QVERIFY(m_pellori.panelFrame() == Desktop::openPanel);

        // 8 points below the card: past the slack, over the desktop the compositor draws.
        QElapsedTimer sinceLeaving;
        QVERIFY(m_pointer.moveTo(Desktop::openPanel.center().x(), Desktop::openPanel.bottom() + 1 + 8));
        sinceLeaving.start();
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.panelFrame() == Desktop::closedPanel, 20000);
        qInfo("closed %lld ms after leaving", qint64(sinceLeaving.elapsed()));
    }

    // A click in a native Wayland window closes the open panel.
    void clickInWaylandWindowCloses()
    {
        QProcess terminal;
        terminal.start(QStringLiteral("foot"), {QStringLiteral("sleep"), QStringLiteral("600")});
        QVERIFY(terminal.waitForStarted(10000));
        auto hasTerminal = [&] {
            for (const auto &[viewPid, shell] : swayViews()) {
                if (viewPid == terminal.processId() && shell == "xdg_shell")
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasTerminal(), 20000);

        QVERIFY(hoverStrip(m_pointer, m_pellori));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.panelFrame() == Desktop::openPanel, 20000);

        QVERIFY(m_pointer.moveTo(Desktop::openPanel.center().x(), 600)); // over the terminal
        QVERIFY(m_pointer.click());
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.panelFrame() == Desktop::closedPanel, 20000);

        terminal.kill();
        terminal.waitForFinished(5000);
    }

    // What the program saw, for the failure at hand.
    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("Pellori said:\n%s", m_pellori.errorOutput().constData());
    }

private:
    CompositorPointer m_pointer;
    PelloriProcess m_pellori;
};

QTEST_GUILESS_MAIN(TestWaylandSession)
#include "tst_wayland_e2e.moc"
