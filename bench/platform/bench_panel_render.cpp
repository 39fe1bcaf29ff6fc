// SPDX-License-Identifier: GPL-3.0-or-later
// The open animation as the scene graph renders it, against an anchor: a bare Qt Quick window of
// the same size that animates a card inside itself. Per open: render cost (synchronising and
// rendering, on whichever thread does it), main-thread blocking (the part of it the main thread
// waits for), and animation steps left without a frame. Reported, not asserted:
//   tests/support/isolated --x 1512x982 -- build/bench/platform/bench_panel_render
// The program's own choice on this machine is used (the software scene graph on Qt's basic
// render loop); set QSG_RHI_BACKEND=opengl to measure OpenGL, QSG_RENDER_LOOP=threaded for a
// render thread.
#include "support/ControllerFixture.h"

#include "platform/linux/NotchPanel.h"
#include "platform/linux/LinuxPanelHost.h"

#include <QElapsedTimer>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <functional>

namespace {

constexpr int kOpens = 20;
// Both rectangles are centred on x = 756 and have y + height = 982, so the opening panel grows
// sideways and away from one fixed edge.
const QRectF kNotch(661, 958, 190, 24), kOpen(476, 792, 560, 190);

// Collects frame times from the window's signals. The fields are atomic because a threaded render
// loop updates them on the render thread while animate() reads them on the main thread. The sums
// only grow, so a reader takes a snapshot and subtracts it later.
struct Meter {
    std::atomic<qint64> syncStart{0}, renderNs{0}, blockedNs{0};
    std::atomic<qint64> syncEnd{0}, renderStart{0}, renderEnd{0}, syncNs{0}, paintNs{0}, swapNs{0};
    std::atomic<int> frames{0};
    QElapsedTimer clock;

    void attach(QQuickWindow *window)
    {
        clock.start();
        // The connections must be direct. The window lives on the main thread, so an automatic
        // connection would queue the handlers there: the timestamps would come late and the thread
        // checks below would always see the main thread.
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window, [this] { syncStart = clock.nsecsElapsed(); },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::afterSynchronizing, window,
            [this] {
                // The main thread waits while the render thread synchronises.
                syncEnd = clock.nsecsElapsed();
                syncNs += syncEnd - syncStart;
                if (QThread::currentThread() != qApp->thread())
                    blockedNs += clock.nsecsElapsed() - syncStart;
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::beforeRendering, window, [this] { renderStart = clock.nsecsElapsed(); },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::afterRendering, window,
            [this] {
                renderEnd = clock.nsecsElapsed();
                paintNs += renderEnd - renderStart;
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                // A frame is timed from the start of synchronising to the swap, so it also
                // includes any gap between synchronising and rendering. With 1 ms sync, 5 ms paint
                // and 2 ms swap and no gap, renderNs grows by 8 ms. blockedNs grows by 1 ms on a
                // render thread, or by all 8 ms here when the main thread renders; the two
                // branches never both add for one frame.
                const qint64 spent = clock.nsecsElapsed() - syncStart;
                swapNs += clock.nsecsElapsed() - renderEnd;
                renderNs += spent;
                if (QThread::currentThread() == qApp->thread())
                    blockedNs += spent;
                ++frames;
            },
            Qt::DirectConnection);
    }
};

// Holds sums over the opens while animate() runs, and averages per open once it returns.
struct Result {
    double renderMs = 0, blockedMs = 0, dropped = 0;
    double syncMs = 0, paintMs = 0, swapMs = 0;
};

// Runs `opens` open animations of 0.22 s at 60 Hz through `step` (progress 0..1; true when it
// changed what is drawn), waiting for the window to settle in between; counts the changing steps
// after which no frame was swapped before the next.
Result animate(Meter &meter, const std::function<bool(double)> &step, const std::function<void(bool)> &face)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.25, 1.0), QPointF(1, 1));
    Result total;
    for (int open = 0; open < kOpens; ++open) {
        // Each open starts from the closed state, and the pause lets the closing frames finish.
        // The snapshots below come after it, so those frames are not charged to the open.
        face(false);
        step(0);
        QTest::qWait(150);
        face(true);
        const qint64 render0 = meter.renderNs, blocked0 = meter.blockedNs, sync0 = meter.syncNs,
                     paint0 = meter.paintNs, swap0 = meter.swapNs;
        int dropped = 0;
        QElapsedTimer t;
        t.start();
        for (int tick = 1;; ++tick) {
            // Read before the step, so that a frame swapped while the step itself runs still
            // counts for it.
            const int framesBefore = meter.frames;
            // One tick advances progress by about 0.076. Tick 13 reaches 0.985 and tick 14 is
            // capped at 1, so an open takes 14 steps.
            const double progress = std::min(1.0, tick / 60.0 / 0.22);
            const bool changed = step(curve.valueForProgress(progress));
            // Deadlines are counted from the start of the open, not from the previous tick, so
            // delays do not add up. A step that overruns its deadline skips the wait, and the next
            // one follows at once.
            while (t.nsecsElapsed() < qint64(tick * 1e9 / 60))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // A step that changes nothing needs no frame. This matters near the end of the curve,
            // where rounding to whole pixels can give the same rectangle twice.
            if (changed && meter.frames == framesBefore)
                ++dropped;
            if (progress >= 1)
                break;
        }
        QTest::qWait(100); // the last frame lands
        total.renderMs += (meter.renderNs - render0) / 1e6;
        total.blockedMs += (meter.blockedNs - blocked0) / 1e6;
        total.dropped += dropped;
        total.syncMs += (meter.syncNs - sync0) / 1e6;
        total.paintMs += (meter.paintNs - paint0) / 1e6;
        total.swapMs += (meter.swapNs - swap0) / 1e6;
    }
    total.syncMs /= kOpens;
    total.paintMs /= kOpens;
    total.swapMs /= kOpens;
    total.renderMs /= kOpens;
    total.blockedMs /= kOpens;
    total.dropped /= kOpens;
    return total;
}

// Interpolates position and size separately. Halfway from kNotch to kOpen gives x 568.5, y 875,
// width 375 and height 107: still centred on 756, with y + height still 982.
QRectF mix(const QRectF &a, const QRectF &b, double f)
{
    return QRectF(a.x() + (b.x() - a.x()) * f, a.y() + (b.y() - a.y()) * f, a.width() + (b.width() - a.width()) * f,
                  a.height() + (b.height() - a.height()) * f);
}

void report(const char *name, const Result &r)
{
    std::printf("%-28s render %6.1f ms/open, main thread blocked %6.1f ms/open, dropped %.2f frames/open\n", name,
                r.renderMs, r.blockedMs, r.dropped);
    // The three parts can add up to less than the render figure, because the time between
    // synchronising and rendering is counted only there.
    std::printf("%-28s   of which sync %.1f, paint %.1f, flush %.1f ms/open\n", "", r.syncMs, r.paintMs, r.swapMs);
}

} // namespace

class BenchPanelRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("QSG_RHI_BACKEND") && !qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        }
    }

    // Runs the anchor first and the panel second through the same animate(), so both get the same
    // curve, step times and pauses. Each window is exposed before its meter is attached, which
    // keeps its first appearance out of the figures.
    void openAgainstAnchor()
    {
        // The anchor: a dark rounded card animated inside a fixed transparent window.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nRectangle { color: 'black'; radius: 26 }", QUrl());
        QQuickWindow anchor;
        anchor.setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        anchor.setColor(Qt::transparent);
        // The window is centred on x = 756 like the panel. Its 592 x 190 leave 16 pixels at the
        // left, right and bottom of the fully open 560 x 174 card.
        anchor.setGeometry(460, 0, 592, 190);
        auto *card = qobject_cast<QQuickItem *>(component.create());
        QVERIFY(card);
        // This sets only the visual parent. The card has no QObject owner, which is why it is
        // deleted by hand after the run.
        card->setParentItem(anchor.contentItem());
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        Meter anchorMeter;
        anchorMeter.attach(&anchor);
        const Result a = animate(
            anchorMeter,
            [&](double f) {
                // Whole pixels, as the panel's frames are.
                const QRect r = mix(QRectF(201, 0, 190, 24), QRectF(16, 0, 560, 174), f).toRect();
                // Compared before the card is moved. At f = 0.999 the rectangle already rounds to
                // the final one, so the last step then reports no change.
                const bool changed = QRectF(card->position(), card->size()) != QRectF(r);
                card->setPosition(r.topLeft());
                card->setSize(r.size());
                return changed;
            },
            [](bool) {});
        // Hidden so that the anchor renders nothing while the panel is measured.
        anchor.hide();
        delete card;

        ControllerFixture objects;
        objects.controller.start();
        LinuxPanelHost host;
        auto panel = host.createPanel(kNotch, QSizeF(190, 24), false,
                                      ViewObjects{&objects.store, &objects.shelf, &objects.music, &objects.clipboard,
                                                  &objects.focusTimer, &objects.preferences, &objects.controller});
        // The cast is unchecked and relies on LinuxPanelHost creating a LinuxPanelWindow.
        NotchPanel *window = static_cast<LinuxPanelWindow *>(panel.get())->window();
        panel->orderFront();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Waits until the root item reports itself prebuilt, so that this work is not charged to
        // the first open.
        QTRY_VERIFY(window->rootItem()->property("isPrebuilt").toBool());
        Meter panelMeter;
        panelMeter.attach(window);
        const Result p = animate(
            panelMeter,
            [&](double f) {
                // The panel reports a change only if its face rectangle moved, which setFrame()
                // need not cause at every step.
                const QRect before = window->face();
                panel->setFrame(mix(kNotch, kOpen, f), true);
                return window->face() != before;
            },
            [&](bool open) {
                if (open) {
                    // Opening goes through the pointer and the manual clock, as hovering would,
                    // while the frame itself is driven by the step above. Moving the clock by hand
                    // avoids a real 0.1 s wait.
                    objects.monitors.moveTo(objects.controller.geometry()->notchRect().center());
                    objects.clock.advance(0.1);
                } else {
                    objects.controller.close(false);
                }
            });

        std::printf("scene graph: %s, %d opens each\n",
                    window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software"
                                                                                                 : "hardware (RHI)",
                    kOpens);
        report("anchor (bare Qt Quick)", a);
        report("panel", p);
        // Above 1 the panel costs more than the bare window: 84 ms against 60 ms per open prints
        // 1.40x.
        std::printf("panel / anchor render cost: %.2fx\n", p.renderMs / a.renderMs);
    }
};

QTEST_MAIN(BenchPanelRender)
#include "bench_panel_render.moc"
