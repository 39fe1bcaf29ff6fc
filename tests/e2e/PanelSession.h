#pragma once

#include "DesktopDriver.h"
#include "PelloriProcess.h"

#include <QElapsedTimer>
#include <functional>

// Stops the calling test function when a helper has failed.
#define STEP(expression)                                                                                              \
    do {                                                                                                              \
        expression;                                                                                                   \
        if (QTest::currentTestFailed())                                                                               \
            return;                                                                                                   \
    } while (false)

// The built program running on a 1512 × 982 screen, its panel window found, and what a user does to it.
class PanelSession
{
public:
    static constexpr QRect closedFrame{661, 0, 190, 24};
    static constexpr QRect openFrame{476, 0, 560, 190};
    static constexpr QPoint farAway{756, 700};
    static constexpr QPoint onNotch{756, 12};

    // Each test starts from a first launch: no preferences, no data.
    static void forgetEverything()
    {
        QDir(QFileInfo(PelloriProcess::configPath()).path()).removeRecursively();
        QDir(QFileInfo(PelloriProcess::dataPath("x")).path()).removeRecursively();
    }

    // Starts the program and waits until its closed panel is on screen.
    void start(const QStringList &extraEnv = {QStringLiteral("PELLORI_DEBUG=")})
    {
        QVERIFY(desktop.isOpen());
        QVERIFY(pellori.start(extraEnv));
        const qint64 pid = pellori.process().processId();
        QTRY_VERIFY_WITH_TIMEOUT(desktop.panelOf(pid).id != XCB_NONE, 10000);
        panel = desktop.panelOf(pid).id;
        QTRY_COMPARE_WITH_TIMEOUT(frame(), closedFrame, 20000);
    }

    // The panel's frame: the window keeps one size, its input shape follows the frame.
    QRect frame() const { return desktop.inputFrameOf(panel); }
    bool isViewable() const { return desktop.window(panel).isViewable; }

    // The lines the program has written to standard error so far.
    QList<QByteArray> errorLines()
    {
        QList<QByteArray> lines = pellori.errorOutput().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    int linesStartingWith(const QByteArray &prefix)
    {
        int count = 0;
        for (const QByteArray &line : errorLines())
            count += line.startsWith(prefix);
        return count;
    }

    // The pointer comes from far below and rests on the notch, moved as a hand moves it.
    void approachNotch()
    {
        QVERIFY(desktop.warpTo(farAway));
        QVERIFY(desktop.glideTo(onNotch));
    }
    // Rests on the notch and waits for the fully open card.
    void hoverOpen()
    {
        approachNotch();
        QTRY_COMPARE_WITH_TIMEOUT(frame(), openFrame, 20000);
    }
    void waitClosed() { QTRY_COMPARE_WITH_TIMEOUT(frame(), closedFrame, 20000); }

    // Checks for `ms` that `condition` holds throughout; fails as soon as it does not.
    static void holdsFor(int ms, const std::function<bool()> &condition, const char *what)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QVERIFY2(condition(), what);
            QTest::qWait(20);
        }
        QVERIFY2(condition(), what);
    }
    void staysOpenFor(int ms)
    {
        holdsFor(ms, [this] { return frame() == openFrame; }, "the panel left its open frame");
    }

    QString lastModule() const
    {
        return PelloriProcess::readObject(PelloriProcess::configPath()).value("lastModule").toString();
    }

    PelloriProcess pellori;
    DesktopDriver desktop;
    xcb_window_t panel = XCB_NONE;
};
