// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelUnderTest.h"
#include "desktop/Desktop.h"

#include "platform/linux/LinuxEventMonitors.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QQuickItem>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>

namespace {

// Pixel (x, y) of the 1512 x 982 screen in global coordinates (y up, a pixel is one point tall).
QPointF global(QPoint p) { return QPointF(p.x(), 982 - p.y() - 1); }

bool halfOpenContains(const QRectF &r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// A spot on the empty desktop; a left click there reaches the click monitor and serves as a
// fence: once it arrives, every click made before it has been seen too.
constexpr QPoint desktop(1400, 900);

// Counts the raw presses this process has read. The monitors judge a press by where the pointer
// is when they read it, which a window manager's grab can make late: a test waits for the read
// before the hand moves on. (A later motion is no witness: its handler asks where the pointer is
// now, which may already be past a step whose event is still queued behind the press.)
class RawPresses : public QAbstractNativeEventFilter
{
public:
    RawPresses()
    {
        xcb_connection_t *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        const char *name = "XInputExtension";
        auto *reply = xcb_query_extension_reply(c, xcb_query_extension(c, std::uint16_t(std::strlen(name)), name), nullptr);
        m_opcode = reply && reply->present ? reply->major_opcode : 0;
        std::free(reply);
        qGuiApp->installNativeEventFilter(this);
    }
    ~RawPresses() override { qGuiApp->removeNativeEventFilter(this); }
    int count() const { return m_count; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_GE_GENERIC) {
            const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
            if (m_opcode && generic->extension == m_opcode && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS)
                ++m_count;
        }
        return false;
    }

private:
    std::uint8_t m_opcode = 0;
    int m_count = 0;
};

} // namespace

class TestLinuxEventMonitors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void globalMotionGivesThePosition_data();
    void globalMotionGivesThePosition();
    void clicksInOtherApplicationsOnly_data();
    void clicksInOtherApplicationsOnly();
    void pressesOnAPanelWaitForTheTrayHost();
    void removedMonitorsAreSilent();
    void aHeldButtonIsSeenAnywhere_data();
    void aHeldButtonIsSeenAnywhere();
    void withoutGlobalEventsTheMonitorsAreRefused();
    void panelEventsDriveTheLocalMonitor_data();
    void panelEventsDriveTheLocalMonitor();
    void keysReachTheMonitorAndCanBeSwallowed();
    void focusLossAfterLeavingIsAClickUnderXwayland_data();
    void focusLossAfterLeavingIsAClickUnderXwayland();
    void xwaylandPositionCountsOnceOurWindowsSawThePointer();
    void xwaylandPointerStaysOutsideTheWindowItLeft();

private:
    void activateOther();

    std::uint32_t m_other = 0; // another application's window
};

void TestLinuxEventMonitors::initTestCase()
{
    QVERIFY(Desktop::isUsable());
    m_other = Desktop::createWindow(QRect(100, 500, 300, 200));
    QTRY_VERIFY_WITH_TIMEOUT(Desktop::ensureManaged(m_other), 20000);
}

// Every case starts with the other application active and the window manager settled.
void TestLinuxEventMonitors::init()
{
    activateOther();
}

// Asks once and then only looks, so the answer stays put between the wait and the test. Under a
// full suite openbox now and then ignores the request for a long while; a click into the window
// gives it the focus as a hand would.
void TestLinuxEventMonitors::activateOther()
{
    if (Desktop::isActive(m_other))
        return;
    Desktop::requestActive(m_other);
    if (!QTest::qWaitFor([&] { return Desktop::isActive(m_other); }, 5000)) {
        Desktop::moveTo(QPoint(250, 600));
        Desktop::click(1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(Desktop::isActive(m_other), 20000);
}

void TestLinuxEventMonitors::globalMotionGivesThePosition_data()
{
    QTest::addColumn<QString>("motion");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("absolute") << "absolute" << QPoint(300, 400);
    QTest::newRow("relative") << "relative" << QPoint(325, 360);
    QTest::newRow("dragging with the left button") << "drag" << QPoint(500, 100);
    QTest::newRow("top left pixel") << "corner" << QPoint(0, 0);
    QTest::newRow("bottom right pixel") << "far corner" << QPoint(1511, 981);
}

void TestLinuxEventMonitors::globalMotionGivesThePosition()
{
    QFETCH(QString, motion);
    QFETCH(QPoint, expected);

    LinuxEventMonitors monitors;
    QPointF seen(-1, -1);
    QVERIFY(monitors.addGlobalMouseMovedMonitor([&] { seen = monitors.mouseLocation(); }));

    const QPoint start(300, 400);
    Desktop::moveTo(start + QPoint(1, 1));
    Desktop::moveTo(start);
    QTRY_COMPARE_WITH_TIMEOUT(seen, global(start), 20000);

    if (motion == "relative") {
        Desktop::moveBy(QPoint(25, -40));
    } else if (motion == "drag") {
        Desktop::press(1);
        Desktop::moveTo(expected);
        Desktop::release(1);
    } else {
        Desktop::moveTo(expected);
    }
    QTRY_COMPARE_WITH_TIMEOUT(seen, global(expected), 20000);
}

void TestLinuxEventMonitors::clicksInOtherApplicationsOnly_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("delivered");

    QTest::newRow("left on another window") << "window" << 1 << true;
    QTest::newRow("right on another window") << "window" << 3 << true;
    QTest::newRow("left on the desktop") << "desktop" << 1 << true;
    QTest::newRow("middle on another window") << "window" << 2 << false;
    QTest::newRow("wheel on another window") << "window" << 4 << false;
    QTest::newRow("left on the panel") << "panel" << 1 << false;
    QTest::newRow("right on the panel") << "panel" << 3 << false;
    QTest::newRow("left on a panel ignoring the mouse") << "ignoring panel" << 1 << true;
    QTest::newRow("left in our own framed window") << "own window" << 1 << false;
    QTest::newRow("left on our own window's title bar") << "own title bar" << 1 << false;
}

void TestLinuxEventMonitors::clicksInOtherApplicationsOnly()
{
    QFETCH(QString, target);
    QFETCH(int, button);
    QFETCH(bool, delivered);

    PanelUnderTest panel;
    QVERIFY(panel.show());
    if (target == "ignoring panel")
        panel.panel->setIgnoresMouseEvents(true);

    // A window of ours that the window manager frames, as it does the settings window.
    QWindow framed;
    QPoint at = target == "window" ? QPoint(250, 620) : target == "desktop" ? desktop : QPoint(756, 12);
    if (target.startsWith("own")) {
        framed.setGeometry(QRect(600, 300, 300, 200));
        framed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&framed));
        QTRY_VERIFY_WITH_TIMEOUT(framed.frameGeometry().top() < framed.geometry().top(), 20000);
        at = target == "own window" ? framed.geometry().center()
                                    : QPoint(framed.geometry().center().x(),
                                             (framed.frameGeometry().top() + framed.geometry().top()) / 2);
        STEP(activateOther());
    }

    LinuxEventMonitors monitors;
    int clicks = 0;
    QVERIFY(monitors.addGlobalMouseDownMonitor([&] { ++clicks; }));

    Desktop::moveTo(at);
    const RawPresses presses;
    Desktop::click(button);
    // Stay on the window until the press has been read (a window manager's grab may hold it).
    QTRY_VERIFY_WITH_TIMEOUT(presses.count() >= 1, 20000);
    Desktop::moveTo(desktop);
    Desktop::click(1);
    QTRY_COMPARE_WITH_TIMEOUT(clicks, delivered ? 2 : 1, 20000);
    QTest::qWait(0);
    QCOMPARE(clicks, delivered ? 2 : 1);
}

// A tray host in a panel draws our icon itself and calls us only after the press: a press on a
// panel counts once the host had its moment, unless the host claimed it for our icon.
void TestLinuxEventMonitors::pressesOnAPanelWaitForTheTrayHost()
{
    const std::uint32_t panel = Desktop::createWindow(QRect(0, 940, 400, 40));
    QTRY_VERIFY_WITH_TIMEOUT(Desktop::ensureManaged(panel), 20000);
    QCOMPARE(QProcess::execute(QStringLiteral("xprop"),
                               {"-id", QString::number(panel), "-f", "_NET_WM_WINDOW_TYPE", "32a", "-set",
                                "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK"}),
             0);
    LinuxEventMonitors monitors;
    monitors.setHoldsPanelPresses(true);
    int clicks = 0;
    QVERIFY(monitors.addGlobalMouseDownMonitor([&] { ++clicks; }));

    Desktop::moveTo(QPoint(200, 960));
    Desktop::click(1);
    QTRY_VERIFY_WITH_TIMEOUT(monitors.hasHeldPresses(), 20000);
    QCOMPARE(clicks, 0);
    QTRY_COMPARE_WITH_TIMEOUT(clicks, 1, 20000);
    // Elsewhere, at once.
    Desktop::moveTo(desktop);
    Desktop::click(1);
    QTRY_COMPARE_WITH_TIMEOUT(clicks, 2, 20000);
    QVERIFY(!monitors.hasHeldPresses());

    // Claimed while it waits: it never counts.
    Desktop::moveTo(QPoint(200, 960));
    Desktop::click(3);
    QTRY_VERIFY_WITH_TIMEOUT(monitors.hasHeldPresses(), 20000);
    monitors.claimHeldPresses();
    QVERIFY(!monitors.hasHeldPresses());
    // Claimed before it was read, as after a quick click: it does not wait, and does not count.
    const RawPresses presses;
    Desktop::click(1);
    QTRY_VERIFY_WITH_TIMEOUT(presses.count() >= 1, 20000);
    Desktop::moveTo(desktop);
    Desktop::click(1);
    QTRY_COMPARE_WITH_TIMEOUT(clicks, 3, 20000);
    QVERIFY(!monitors.hasHeldPresses());
    QCOMPARE(clicks, 3);
}

void TestLinuxEventMonitors::aHeldButtonIsSeenAnywhere_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << 1;
    QTest::newRow("middle") << 2;
    QTest::newRow("right") << 3;
}

// Held over another application's window, where none of our windows hears of it.
void TestLinuxEventMonitors::aHeldButtonIsSeenAnywhere()
{
    QFETCH(int, button);
    LinuxEventMonitors monitors;
    Desktop::moveTo(QPoint(250, 600));
    QVERIFY(!monitors.isMouseButtonDown());
    Desktop::press(button);
    auto release = qScopeGuard([button] { Desktop::release(button); });
    QTRY_VERIFY_WITH_TIMEOUT(monitors.isMouseButtonDown(), 20000);
    release.dismiss();
    Desktop::release(button);
    QTRY_VERIFY_WITH_TIMEOUT(!monitors.isMouseButtonDown(), 20000);
}

void TestLinuxEventMonitors::removedMonitorsAreSilent()
{
    LinuxEventMonitors monitors;
    int removedMoves = 0, keptMoves = 0, removedClicks = 0, keptClicks = 0;
    const auto moved = monitors.addGlobalMouseMovedMonitor([&] { ++removedMoves; });
    const auto down = monitors.addGlobalMouseDownMonitor([&] { ++removedClicks; });
    QVERIFY(moved && down);
    monitors.removeMonitor(*moved);
    monitors.removeMonitor(*down);
    QVERIFY(monitors.addGlobalMouseMovedMonitor([&] { ++keptMoves; }));
    QVERIFY(monitors.addGlobalMouseDownMonitor([&] { ++keptClicks; }));

    Desktop::moveTo(desktop + QPoint(-5, 0));
    Desktop::moveTo(desktop);
    Desktop::click(1);
    QTRY_COMPARE_WITH_TIMEOUT(keptClicks, 1, 20000);
    QVERIFY(keptMoves > 0);
    QCOMPARE(removedMoves, 0);
    QCOMPARE(removedClicks, 0);
}

void TestLinuxEventMonitors::withoutGlobalEventsTheMonitorsAreRefused()
{
    LinuxEventMonitors monitors(LinuxEventMonitors::GlobalEvents::off);
    QVERIFY(!monitors.addGlobalMouseMovedMonitor([] {}));
    QVERIFY(!monitors.addGlobalMouseDownMonitor([] {}));
    QVERIFY(monitors.addLocalMouseMovedMonitor([] {}));
    QVERIFY(monitors.addLocalKeyDownMonitor([](const KeyPress &) { return false; }));
    QVERIFY(!monitors.seesWholeDesktop());
}

void TestLinuxEventMonitors::panelEventsDriveTheLocalMonitor_data()
{
    QTest::addColumn<bool>("globalEvents");
    QTest::newRow("with global events") << true;
    QTest::newRow("without global events") << false;
}

// Warps make no raw motion, like a pointer that global events do not follow: the panel's own
// enter, motion and leave must keep the location right, so hovering opens and leaving closes.
void TestLinuxEventMonitors::panelEventsDriveTheLocalMonitor()
{
    QFETCH(bool, globalEvents);

    Desktop::warp(QPoint(100, 300));
    PanelUnderTest panel;
    QVERIFY(panel.show());
    LinuxEventMonitors monitors(globalEvents ? LinuxEventMonitors::GlobalEvents::automatic
                                             : LinuxEventMonitors::GlobalEvents::off);
    QCOMPARE(monitors.seesWholeDesktop(), globalEvents);
    int calls = 0;
    QPointF seen;
    QVERIFY(monitors.addLocalMouseMovedMonitor([&] {
        ++calls;
        seen = monitors.mouseLocation();
    }));

    Desktop::warp(QPoint(700, 10));
    QTRY_COMPARE_WITH_TIMEOUT(seen, global(QPoint(700, 10)), 20000);
    Desktop::warp(QPoint(720, 20));
    QTRY_COMPARE_WITH_TIMEOUT(seen, global(QPoint(720, 20)), 20000);
    QVERIFY(halfOpenContains(panel.panel->frame(), monitors.mouseLocation()));

    const int before = calls;
    Desktop::warp(QPoint(756, 300));
    QTRY_VERIFY_WITH_TIMEOUT(calls > before, 20000);
    const QRectF grown = panel.panel->frame().adjusted(-6, -6, 6, 6);
    QVERIFY2(!halfOpenContains(grown, seen), qPrintable(QDebug::toString(seen)));
    QVERIFY(!halfOpenContains(grown, monitors.mouseLocation()));
    if (globalEvents)
        QCOMPARE(seen, global(QPoint(756, 300)));
}

void TestLinuxEventMonitors::keysReachTheMonitorAndCanBeSwallowed()
{
    PanelUnderTest panel;
    QVERIFY(panel.show());
    auto *field = panel.window->rootItem()->findChild<QQuickItem *>(QStringLiteral("field"));
    QVERIFY(field);

    LinuxEventMonitors monitors;
    QList<KeyPress> keys;
    const auto token = monitors.addLocalKeyDownMonitor([&](const KeyPress &key) {
        keys.append(key);
        return key.key == Qt::Key_B || key.key == Qt::Key_Escape;
    });
    QVERIFY(token);

    panel.panel->makeKeyAndOrderFront();
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), panel.window, 20000);

    Desktop::key(QStringLiteral("a"));
    QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), QStringLiteral("a"), 20000);
    QCOMPARE(keys.size(), 1);
    QCOMPARE(keys.last().key, int(Qt::Key_A));
    QCOMPARE(keys.last().modifiers, Qt::NoModifier);

    // Ctrl comes with the key it modifies.
    Desktop::key(QStringLiteral("ctrl+Right"));
    QTRY_COMPARE_WITH_TIMEOUT(keys.size(), 2, 20000);
    QCOMPARE(keys.last().key, int(Qt::Key_Right));
    QVERIFY(keys.last().modifiers & Qt::ControlModifier);

    Desktop::key(QStringLiteral("b"));
    Desktop::key(QStringLiteral("Escape"));
    Desktop::key(QStringLiteral("c"));
    QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), QStringLiteral("ac"), 20000);
    QCOMPARE(keys.size(), 5);
    QCOMPARE(keys[3].key, int(Qt::Key_Escape));

    monitors.removeMonitor(*token);
    Desktop::key(QStringLiteral("b"));
    QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), QStringLiteral("acb"), 20000);
    QCOMPARE(keys.size(), 5);
}

void TestLinuxEventMonitors::focusLossAfterLeavingIsAClickUnderXwayland_data()
{
    QTest::addColumn<bool>("xwayland");
    QTest::addColumn<bool>("pointerLeft");
    QTest::addColumn<bool>("delivered");

    QTest::newRow("XWayland: the pointer went to a Wayland window") << true << true << true;
    QTest::newRow("XWayland: the pointer is still on the panel") << true << false << false;
    QTest::newRow("X11: a focus change is no click") << false << true << false;
}

// Under XWayland a click in a native Wayland window only takes the focus from the panel. That
// counts as a click elsewhere once the pointer has left; with the pointer still on the panel it
// is a compositor refusing the focus the panel asked for.
void TestLinuxEventMonitors::focusLossAfterLeavingIsAClickUnderXwayland()
{
    QFETCH(bool, xwayland);
    QFETCH(bool, pointerLeft);
    QFETCH(bool, delivered);

    Desktop::warp(QPoint(100, 300));
    PanelUnderTest panel;
    QVERIFY(panel.show());
    LinuxEventMonitors monitors(xwayland ? LinuxEventMonitors::GlobalEvents::xwayland
                                         : LinuxEventMonitors::GlobalEvents::automatic);
    QCOMPARE(monitors.seesWholeDesktop(), !xwayland);
    int clicks = 0;
    QPointF seen;
    QVERIFY(monitors.addGlobalMouseDownMonitor([&] { ++clicks; }));
    QVERIFY(monitors.addLocalMouseMovedMonitor([&] { seen = monitors.mouseLocation(); }));

    // A hand on the mouse first: under Xwayland an enter counts once the pointer has moved.
    QVERIFY(Desktop::moveBy(QPoint(1, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(monitors.mouseLocation() == global(QPoint(101, 300)), 20000);
    Desktop::warp(QPoint(756, 12));
    QTRY_COMPARE_WITH_TIMEOUT(seen, global(QPoint(756, 12)), 20000);
    panel.panel->makeKeyAndOrderFront();
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), panel.window, 20000);
    if (pointerLeft) {
        Desktop::warp(QPoint(756, 300));
        QTRY_VERIFY_WITH_TIMEOUT(!halfOpenContains(panel.panel->frame(), seen), 20000);
    }

    Desktop::activate(m_other);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.window->isActive(), 20000);
    Desktop::moveTo(desktop);
    Desktop::click(1);
    QTRY_COMPARE_WITH_TIMEOUT(clicks, delivered ? 2 : 1, 20000);
}

// Xwayland answers a pointer query with the last position it saw over an X window, wherever the
// pointer is now (GNOME), and a window mapped there gets an enter: until the pointer has moved
// over our own windows, it is on no screen.
void TestLinuxEventMonitors::xwaylandPositionCountsOnceOurWindowsSawThePointer()
{
    Desktop::warp(QPoint(200, 300));
    PanelUnderTest panel;
    QVERIFY(panel.show());
    LinuxEventMonitors monitors(LinuxEventMonitors::GlobalEvents::xwayland);
    QPointF seen;
    QVERIFY(monitors.addLocalMouseMovedMonitor([&] { seen = monitors.mouseLocation(); }));
    const QPointF before = monitors.mouseLocation();
    QVERIFY2(!QGuiApplication::screenAt(QPoint(int(before.x()), 982 - int(before.y()) - 1)),
             qPrintable(QStringLiteral("taken to be at %1, %2").arg(before.x()).arg(before.y())));

    // A warp onto the panel: an enter and no motion, as the stale enter comes.
    struct EnterSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            seen = seen || event->type() == QEvent::Enter;
            return false;
        }
    } enter;
    panel.window->installEventFilter(&enter);
    Desktop::warp(QPoint(756, 12));
    QTRY_VERIFY_WITH_TIMEOUT(enter.seen, 20000);
    const QPointF afterEnter = monitors.mouseLocation();
    QVERIFY2(!QGuiApplication::screenAt(QPoint(int(afterEnter.x()), 982 - int(afterEnter.y()) - 1)),
             qPrintable(QStringLiteral("taken to be at %1, %2").arg(afterEnter.x()).arg(afterEnter.y())));

    QVERIFY(Desktop::moveTo(QPoint(757, 12)));
    QTRY_COMPARE_WITH_TIMEOUT(seen, global(QPoint(757, 12)), 20000);
    QCOMPARE(monitors.mouseLocation(), global(QPoint(757, 12)));
}

// The compositor takes the pointer off our window; a raw motion may still come after the leave,
// and Xwayland answers the query with its last position inside. The pointer stays where it went.
void TestLinuxEventMonitors::xwaylandPointerStaysOutsideTheWindowItLeft()
{
    Desktop::warp(QPoint(200, 300));
    PanelUnderTest panel;
    QVERIFY(panel.show());
    LinuxEventMonitors monitors(LinuxEventMonitors::GlobalEvents::xwayland);
    QPointF seen;
    int moves = 0;
    QVERIFY(monitors.addLocalMouseMovedMonitor([&] { seen = monitors.mouseLocation(); }));
    QVERIFY(monitors.addGlobalMouseMovedMonitor([&] {
        ++moves;
        seen = monitors.mouseLocation();
    }));
    QVERIFY(Desktop::moveTo(QPoint(756, 12)));
    QTRY_COMPARE_WITH_TIMEOUT(seen, global(QPoint(756, 12)), 20000);

    // The leave as Xwayland passes on the compositor's, its own pointer staying inside.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel.window, &leave);
    const QPointF outside = seen;
    QVERIFY2(!halfOpenContains(panel.panel->frame(), outside), qPrintable(QDebug::toString(outside)));

    // A motion to where the pointer already is: a raw event only.
    const int before = moves;
    QVERIFY(Desktop::moveTo(QPoint(756, 12)));
    QTRY_VERIFY_WITH_TIMEOUT(moves > before, 20000);
    QCOMPARE(seen, outside);
    QCOMPARE(monitors.mouseLocation(), outside);
}

QTEST_MAIN(TestLinuxEventMonitors)
#include "tst_linuxeventmonitors.moc"
