// SPDX-License-Identifier: GPL-3.0-or-later
// Hot paths of the X11 platform layer. Needs an X server with XInput2 (scripts/xsession):
//   DISPLAY=:N build/bench/platform/bench_platform
#include "desktop/Desktop.h"
#include "support/ControllerFixture.h"

#include "platform/linux/NotchPanel.h"
#include "platform/linux/LinuxEventMonitors.h"
#include "platform/linux/LinuxPanelHost.h"
#include "platform/linux/ScreenCoordinates.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times three paths through the X11 layer: made-up raw motion events handed straight to the event
// filter, real pointer moves awaited in the event loop, and a 14-step panel animation paced at 60
// frames a second. The first is timed by QBENCHMARK; the other two gather samples in microseconds,
// reduce them with summarize() and print the result. Each test builds its own monitors or panel,
// so none depends on another having run.
struct Summary {
    double median = 0, p90 = 0, max = 0;
};

// Takes its own copy, so sorting leaves the caller's samples in order. The indices round down: 300
// samples give index 150 for the median and 270 for p90. No samples give three zeros, and the
// check has to come before back(), which needs an element.
Summary summarize(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return {};
    return {samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back()};
}

// A raw motion event as the server sends it; the filter reads only its header.
xcb_input_raw_motion_event_t rawMotion()
{
    xcb_connection_t *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_input_raw_motion_event_t event{};
    event.response_type = XCB_GE_GENERIC;
    // The server assigns the extension's opcode at run time, so it has to be asked for. Extension
    // events share one response type; the opcode and event_type together tell them apart.
    event.extension = xcb_get_extension_data(c, &xcb_input_id)->major_opcode;
    event.event_type = XCB_INPUT_RAW_MOTION;
    event.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    return event;
}

} // namespace

class BenchPlatform : public QObject
{
    Q_OBJECT

private slots:
    void rawMotionThroughFilterAndHandler_data();
    void rawMotionThroughFilterAndHandler();
    void xtestMotionToHandler();
    void panelFramesAtSixtyHertz();
};

void BenchPlatform::rawMotionThroughFilterAndHandler_data()
{
    QTest::addColumn<int>("burst");
    QTest::addColumn<bool>("dispatch");
    QTest::newRow("filter alone") << 1 << false;
    QTest::newRow("one event") << 1 << true;
    QTest::newRow("burst of 10") << 10 << true;
}

// Filter, dispatch, and a handler that reads the position as the controller does.
void BenchPlatform::rawMotionThroughFilterAndHandler()
{
    QFETCH(int, burst);
    QFETCH(bool, dispatch);
    LinuxEventMonitors monitors;
    QPointF seen;
    int calls = 0;
    QVERIFY(monitors.addGlobalMouseMovedMonitor([&] {
        seen = monitors.mouseLocation();
        ++calls;
    }));
    xcb_input_raw_motion_event_t event = rawMotion();
    const QByteArray type("xcb_generic_event_t");
    // One iteration is the whole burst plus at most one delivery, so the row of 10 reports the
    // cost of ten filter calls, not of one.
    QBENCHMARK {
        for (int i = 0; i < burst; ++i)
            monitors.nativeEventFilter(type, &event, nullptr);
        if (dispatch)
            QCoreApplication::sendPostedEvents(&monitors, QEvent::MetaCall);
    }
    // Delivers what the "filter alone" row left undelivered, outside the timing, so the check
    // below holds for that row too.
    QCoreApplication::sendPostedEvents(&monitors, QEvent::MetaCall);
    QVERIFY(calls > 0);
}

void BenchPlatform::xtestMotionToHandler()
{
    QVERIFY(Desktop::isUsable());
    LinuxEventMonitors monitors;
    bool called = false;
    QVERIFY(monitors.addGlobalMouseMovedMonitor([&] { called = true; }));

    std::vector<double> micros;
    QElapsedTimer clock;
    for (int i = 0; i < 300; ++i) {
        called = false;
        clock.start();
        // The wait below ends only when the handler runs, so each pass must really move the
        // pointer: (200, 300), then (201, 301), up to (499, 301).
        Desktop::moveTo(QPoint(200 + i % 400, 300 + i % 2));
        while (!called)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        micros.push_back(clock.nsecsElapsed() / 1000.0);
    }
    const Summary s = summarize(micros);
    std::printf("XTest motion to handler, 300 moves: median %.0f us, p90 %.0f us, max %.0f us\n", s.median, s.p90,
                s.max);
}

// The open animation: 14 frames 1/60 s apart from the notch to the open card. For each frame,
// how long until the X server's geometry is back in Qt (the window manager's confirmation, for
// a managed window) and until a frame of that size has been drawn.
void BenchPlatform::panelFramesAtSixtyHertz()
{
    ControllerFixture objects;
    LinuxPanelHost host;
    // Both rectangles are centred on x = 756 and have y + height = 982, so every step between them
    // keeps that centre and that edge.
    const QRectF notch(661, 958, 190, 24), open(476, 792, 560, 190);
    auto panel = host.createPanel(notch, QSizeF(190, 24), false,
                                  ViewObjects{&objects.store, &objects.shelf, &objects.music, &objects.clipboard,
                                              &objects.focusTimer, &objects.preferences, &objects.controller});
    NotchPanel *window = static_cast<LinuxPanelWindow *>(panel.get())->window();
    panel->orderFront();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    std::vector<double> confirm, drawn;
    int late = 0, frames = 0;
    // Even rounds open and odd rounds close, so each starts where the last one ended: 20 rounds of
    // 14 make 280 frames.
    for (int round = 0; round < 20; ++round) {
        for (int f = 1; f <= 14; ++f) {
            // Starts at 1/14, as t = 0 would repeat the frame already set, and ends exactly on the
            // target. Opening at f = 7 gives x 568.5, y 875, width 375, height 107.
            const qreal t = f / 14.0;
            const QRectF from = round % 2 ? open : notch, to = round % 2 ? notch : open;
            const QRectF frame(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                               from.width() + (to.width() - from.width()) * t,
                               from.height() + (to.height() - from.height()) * t);
            QElapsedTimer clock;
            clock.start();
            bool swapped = false;
            // Connected before setFrame() so that no swap is missed. A swap still at the old size
            // leaves the flag false, and the wait goes on.
            const auto connection = connect(window, &QQuickWindow::frameSwapped, this, [&] {
                swapped = window->rootItem() && window->rootItem()->size() == QSizeF(window->size()) &&
                          window->geometry() == ScreenCoordinates::toQtPixels(frame);
            });
            panel->setFrame(frame, true);
            const QRect expected = ScreenCoordinates::toQtPixels(frame);
            double confirmedAt = -1;
            // Waits for both the swap and the geometry, in whichever order they come, and gives up
            // after 200 ms.
            while (clock.nsecsElapsed() < 200'000'000 && (!swapped || confirmedAt < 0)) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                if (confirmedAt < 0 && window->geometry() == expected)
                    confirmedAt = clock.nsecsElapsed() / 1000.0;
            }
            disconnect(connection);
            ++frames;
            confirm.push_back(confirmedAt);
            // Taken when the wait ended, so it covers the confirmation as well as the swap; a
            // frame that timed out counts as 200,000 us or slightly more.
            drawn.push_back(clock.nsecsElapsed() / 1000.0);
            if (confirmedAt < 0 || clock.nsecsElapsed() > 16'666'000)
                ++late;
            // Spends the rest of the 1/60 s handling events. A late frame skips this and the next
            // follows at once.
            while (clock.nsecsElapsed() < 16'666'000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    const Summary c = summarize(confirm), d = summarize(drawn);
    std::printf("scene graph: %s\n", window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                                         ? "software"
                                         : "hardware API (RHI)");
    std::printf("panel frames: %d set, %d not confirmed and drawn within 1/60 s\n", frames, late);
    std::printf("  geometry confirmed: median %.0f us, p90 %.0f us, max %.0f us\n", c.median, c.p90, c.max);
    std::printf("  drawn at new size:  median %.0f us, p90 %.0f us, max %.0f us\n", d.median, d.p90, d.max);
}

QTEST_MAIN(BenchPlatform)
#include "bench_platform.moc"
