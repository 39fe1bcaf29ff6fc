// SPDX-License-Identifier: GPL-3.0-or-later
// Pellori in a GNOME Wayland session (headless GNOME Shell, its top bar, Xwayland), started as a
// session starts it: through Xwayland, mutter having no layer shell. The pointer and keys are
// mutter's own, moved through its remote desktop service; Xwayland hears of them only while they
// are over X windows.
#include "desktop/MutterInput.h"
#include "desktop/PelloriProcess.h"

#include <QElapsedTimer>

namespace {

constexpr int kWidth = 1920;
// The kit's rectangles are for its 1512 wide screen; the strip keeps its size, centred.
constexpr int kShift = (kWidth - Desktop::kScreenWidth) / 2;

int workAreaTop()
{
    const QList<std::uint32_t> area = Desktop::listProperty(Desktop::rootWindow(), "_NET_WORKAREA", 6 /* CARDINAL */);
    return area.size() >= 4 ? int(area.at(1)) : -1;
}

} // namespace

class TestGnomeWayland : public QObject
{
    Q_OBJECT

    int m_top = 0;
    QPoint m_offset;
    QPoint m_onWindow;
    MutterInput m_input;
    QProcess m_window;
    QByteArray m_windowSaid;
    PelloriProcess m_pellori;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), "runs in the isolated GNOME session");
        QVERIFY(Desktop::isUsable());
        m_top = workAreaTop();
        QVERIFY2(m_top > 0 && m_top < 60, qPrintable(QString::number(m_top)));
        m_offset = QPoint(kShift, m_top);
        m_pellori.frames = {Desktop::closedPanel.translated(m_offset), Desktop::openPanel.translated(m_offset),
                            Desktop::onNotch + m_offset, Desktop::farAway + m_offset};
        m_onWindow = QPoint(kWidth / 2, 700);
        QVERIFY2(m_input.start(), qPrintable(m_input.error()));

        // A user's X program was where the strip will be, and the hand passed over it: Xwayland
        // goes on reporting that spot as the pointer's wherever the hand is later.
        const Desktop::WindowId xProgram = Desktop::createWindow(QRect(kShift + 400, 0, 712, 400));
        QElapsedTimer timer;
        timer.start();
        for (int step = 0; Desktop::pointer() != m_pellori.frames.onNotch && timer.elapsed() < 20000; ++step) {
            QVERIFY2(m_input.moveTo(m_pellori.frames.onNotch + QPoint(0, step % 2)), qPrintable(m_input.error()));
            QTest::qWait(20);
        }
        QCOMPARE(Desktop::pointer(), m_pellori.frames.onNotch);
        Desktop::destroyWindow(xProgram);

        // A native window under the strip's row and below, where the hand rests at the start.
        m_window.start(QStringLiteral(NATIVE_WINDOW), {});
        QVERIFY(m_window.waitForStarted(10000));
        QTRY_VERIFY2_WITH_TIMEOUT((m_windowSaid += m_window.readAllStandardOutput()).contains("shown"),
                                  m_windowSaid.constData(), 20000);
        QVERIFY(m_input.glide(m_onWindow));
        QVERIFY(restOnWindow());
        QCOMPARE(Desktop::pointer(), m_pellori.frames.onNotch);
        // A page without a text field: the composer's focus would pin the card open.
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
    }

    // Started with the hand on a native window and Xwayland's stale word that it is on the strip:
    // the card stays shut while the hand moves there, and the strip hangs below the top bar.
    void startsClosedWithTheHandOnANativeWindow()
    {
        QVERIFY(m_pellori.launch({QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("PELLORI_WAYLAND"),
                                  QStringLiteral("PELLORI_DEBUG=")}));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.errorOutput().contains("started notch="), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_pellori.panelFrame(), m_pellori.frames.closed, 20000);
        // Well past the opening delay, each step answered by the window under the hand, and
        // then the program's own event loop.
        QElapsedTimer sinceShown;
        sinceShown.start();
        for (int moves = 0; moves < 5 || sinceShown.elapsed() < 1500; ++moves)
            QVERIFY(restOnWindow(moves % 7));
        QVERIFY(Desktop::ping(m_pellori.panel().id, 20000) >= 0);
        QCoreApplication::processEvents(); // what it said by then
        QCOMPARE(m_pellori.linesStartingWith("open module="), 0);
        QCOMPARE(m_pellori.panelFrame(), m_pellori.frames.closed);
    }

    void hoverOpens()
    {
        QVERIFY(hoverStrip());
        QTRY_COMPARE_WITH_TIMEOUT(m_pellori.panelFrame(), m_pellori.frames.open, 20000);
        QCOMPARE(m_pellori.lastOpenedModule(), QByteArray("files"));
    }

    void leavingCloses()
    {
        QVERIFY(m_input.glide(m_onWindow));
        QTRY_COMPARE_WITH_TIMEOUT(m_pellori.panelFrame(), m_pellori.frames.closed, 20000);
    }

    // The focused composer pins the card: the hand leaving no longer closes it, a click in the
    // native window does.
    void clickInTheNativeWindowClosesThePinnedCard()
    {
        QVERIFY(hoverStrip());
        QTRY_COMPARE_WITH_TIMEOUT(m_pellori.panelFrame(), m_pellori.frames.open, 20000);
        const int pins = m_pellori.linesStartingWith("pinned");
        const QPoint composer = QPoint(Desktop::openPanel.left() + 224, 60) + m_offset;
        // The page with the composer, Ctrl+Left from the shelf; it takes the keyboard.
        QVERIFY(m_input.glide(composer));
        // Pressed again only while the page has not changed: keys before the card has the
        // keyboard are lost, and one too many would go on past the tasks.
        QElapsedTimer timer;
        timer.start();
        while (PelloriProcess::lastModule() != QLatin1String("tasks") && timer.elapsed() < 20000) {
            QVERIFY2(m_input.key(QStringLiteral("ctrl+Left")), qPrintable(m_input.error()));
            QElapsedTimer answer;
            answer.start();
            while (PelloriProcess::lastModule() != QLatin1String("tasks") && answer.elapsed() < 2000)
                m_pellori.process().waitForReadyRead(50);
        }
        QCOMPARE(PelloriProcess::lastModule(), QStringLiteral("tasks"));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.linesStartingWith("pinned") > pins, 20000);

        QVERIFY(m_input.glide(m_onWindow));
        for (int moves = 0; moves < 5; ++moves)
            QVERIFY(restOnWindow(moves));
        QVERIFY(Desktop::ping(m_pellori.panel().id, 20000) >= 0);
        QCOMPARE(m_pellori.panelFrame(), m_pellori.frames.open);

        QVERIFY(m_input.click());
        QTRY_COMPARE_WITH_TIMEOUT(m_pellori.panelFrame(), m_pellori.frames.closed, 20000);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("Pellori said:\n%s", m_pellori.errorOutput().constData());
    }

    void cleanupTestCase()
    {
        m_pellori.stop();
        m_window.kill();
        m_window.waitForFinished(5000);
    }

private:
    // Moves the hand onto the native window, `nudge` points right of its resting spot, and
    // waits until the window has seen it there.
    bool restOnWindow(int nudge = 0)
    {
        const qsizetype seen = m_windowSaid.count("motion ");
        QElapsedTimer timer;
        timer.start();
        // The first motion after a window appears may come before the compositor gives it the
        // pointer: move until one lands.
        for (int step = 0; timer.elapsed() < 20000; ++step) {
            if (!m_input.moveTo(m_onWindow + QPoint(nudge + step % 2, 0)))
                return false;
            m_window.waitForReadyRead(100);
            m_windowSaid += m_window.readAllStandardOutput();
            if (m_windowSaid.count("motion ") > seen)
                return true;
        }
        return false;
    }

    // Rests the hand on the strip, moving a little as a hand does, until the card opens once more.
    bool hoverStrip()
    {
        const int opened = m_pellori.linesStartingWith("open module=");
        QElapsedTimer timer;
        timer.start();
        for (int step = 0; timer.elapsed() < 20000; ++step) {
            if (!m_input.moveTo(m_pellori.frames.onNotch + QPoint(step % 2, 0)))
                return false;
            m_pellori.process().waitForReadyRead(50);
            if (m_pellori.linesStartingWith("open module=") > opened)
                return true;
        }
        return false;
    }
};

QTEST_GUILESS_MAIN(TestGnomeWayland)
#include "tst_gnome_wayland_e2e.moc"
