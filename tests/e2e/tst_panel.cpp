// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/PelloriProcess.h"

#include <QApplication>
#include <QWidget>

// The panel of the built program, driven with the pointer and the keyboard as a user does.
class TestPanel : public QObject
{
    Q_OBJECT

private slots:
    void init() { PelloriProcess::forgetEverything(); }

    void debugLines_data()
    {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("debug");
        QTest::newRow("set, empty value") << QStringList{"PELLORI_DEBUG="} << true;
        QTest::newRow("absent") << QStringList{} << false;
    }
    // An empty value turns the debug lines on; without the variable there are none, also on opening.
    void debugLines()
    {
        QFETCH(QStringList, env);
        QFETCH(bool, debug);
        PelloriProcess s;
        STEP(s.start(env));
        STEP(s.hoverOpen());
        if (debug) {
            QTRY_COMPARE_WITH_TIMEOUT(s.linesStartingWith("open module="), 1, 20000);
            const QList<QByteArray> lines = s.errorLines();
            QCOMPARE(lines.value(0), QByteArray("started notch=(661.0, 958.0, 190.0, 24.0) real=false"));
            QVERIFY(lines.contains("open module=tasks"));
        } else {
            QCOMPARE(s.linesStartingWith("started notch="), 0);
            QCOMPARE(s.linesStartingWith("open module="), 0);
        }
    }

    // The closed strip sits at the top centre, above everything and out of the window manager's hands.
    void closedPanelSitsAtTopCentre()
    {
        PelloriProcess s;
        STEP(s.start());
        const Desktop::Window panel = s.panel();
        QCOMPARE(s.panelFrame(), Desktop::closedPanel);
        // The window holds the open card; only the strip shows.
        QCOMPARE(Desktop::shapeOf(panel.id, Desktop::Shape::Bounding), QRegion(Desktop::closedPanel));
        QVERIFY(panel.geometry.contains(Desktop::openPanel));
        QVERIFY(panel.isOverrideRedirect);
        QVERIFY(panel.isViewable);
    }

    // Resting on the notch opens the card hanging from the top edge; leaving it by a little keeps
    // it open, leaving it by more closes it back to the strip.
    void restingOpensAndLeavingCloses()
    {
        // The files page takes no keyboard focus, so nothing pins the panel.
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
        PelloriProcess s;
        STEP(s.start());
        STEP(s.hoverOpen());
        QTRY_VERIFY_WITH_TIMEOUT(s.errorLines().contains("open module=files"), 20000);

        // 5 below the window: inside the 6-point slack.
        QVERIFY(Desktop::glide({756, Desktop::openPanel.bottom() + 1 + 5}));
        STEP(s.staysOpenFor(500));

        QVERIFY(Desktop::glide({756, Desktop::openPanel.bottom() + 1 + 8}));
        STEP(s.waitClosed());
        QVERIFY(s.panel().isViewable);
        QCOMPARE(s.linesStartingWith("open module="), 1);
    }

    void inAndOut_data()
    {
        QTest::addColumn<int>("rest");
        QTest::addColumn<bool>("opens");
        QTest::newRow("brush past, 30 ms") << 30 << false;
        QTest::newRow("rest, 300 ms") << 300 << true;
    }
    // Into the notch and straight out again: only a rest longer than the hover delay opens it.
    void inAndOut()
    {
        QFETCH(int, rest);
        QFETCH(bool, opens);
        PelloriProcess s;
        STEP(s.start());
        // Once round first, so that a busy start-up cannot merge the two motions into one.
        STEP(s.hoverOpen());
        QVERIFY(Desktop::key("Escape"));
        STEP(s.waitClosed());

        Desktop::warp(Desktop::farAway);
        const int up = Desktop::onNotch.y() - Desktop::farAway.y();
        Desktop::brushPast({0, up}, rest);
        QCOMPARE(Desktop::pointer(), Desktop::farAway);
        if (opens) {
            QTRY_COMPARE_WITH_TIMEOUT(s.linesStartingWith("open module="), 2, 20000);
        } else {
            Desktop::holdsFor(
                500,
                [&] { return s.linesStartingWith("open module=") == 1 && s.panelFrame() == Desktop::closedPanel; },
                "the panel opened on a brush past");
        }
    }

    // Ctrl+Right and Ctrl+Left step through the modes while open, and the last one is remembered.
    void ctrlArrowsCycleModes()
    {
        PelloriProcess s;
        STEP(s.start());
        STEP(s.hoverOpen());
        QTRY_COMPARE_WITH_TIMEOUT(s.lastModule(), QString("tasks"), 20000);

        QVERIFY(Desktop::key("ctrl+Right"));
        QTRY_COMPARE_WITH_TIMEOUT(s.lastModule(), QString("files"), 20000);
        QVERIFY(Desktop::key("ctrl+Left"));
        QTRY_COMPARE_WITH_TIMEOUT(s.lastModule(), QString("tasks"), 20000);
        // Backwards from the first mode wraps to the last.
        QVERIFY(Desktop::key("ctrl+Left"));
        QTRY_COMPARE_WITH_TIMEOUT(s.lastModule(), QString("clipboard"), 20000);
        QVERIFY(Desktop::key("ctrl+Left"));
        QTRY_COMPARE_WITH_TIMEOUT(s.lastModule(), QString("music"), 20000);
        QCOMPARE(s.panelFrame(), Desktop::openPanel);
        // Every mode shown, opened and closed: nothing but the debug lines on standard error.
        QVERIFY(Desktop::key("Escape"));
        STEP(s.waitClosed());
        for (const QByteArray &line : s.errorLines())
            QVERIFY2(line.startsWith("started notch=") || line == "first frame" || line.startsWith("open module=") ||
                         line == "pinned" || line == "unpinned" || line == "shelf loaded items=0",
                     line.constData());
    }

    void dismissal_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape") << "escape" << true;
        QTest::newRow("click in another window") << "click elsewhere" << true;
        QTest::newRow("click on the card") << "click inside" << false;
    }
    // On the tasks page the composer pins the panel: only Escape or a click elsewhere closes it.
    void dismissal()
    {
        QFETCH(QString, action);
        QFETCH(bool, closes);

        QWidget other;
        other.setWindowTitle("Another application");
        other.setGeometry(200, 400, 400, 300);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        PelloriProcess s;
        STEP(s.start());
        STEP(s.hoverOpen());

        if (action == "escape") {
            QVERIFY(Desktop::key("Escape"));
        } else if (action == "click elsewhere") {
            const QPoint inOther = other.geometry().center();
            Desktop::moveTo(inOther);
            Desktop::click();
        } else {
            // Empty card below the composer, left of the timer column.
            QVERIFY(Desktop::glide({600, 110}));
            Desktop::click();
        }

        if (closes) {
            STEP(s.waitClosed());
        } else {
            STEP(s.staysOpenFor(500));
        }
    }
};

QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
