// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelUnderTest.h"
#include "desktop/Desktop.h"
#include "platform/linux/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <QProcess>
#include <QRegion>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

Desktop::Window serverView(QWindow *window) { return Desktop::window(Desktop::WindowId(window->winId())); }

QRegion serverShape(QWindow *window, Desktop::Shape kind)
{
    return Desktop::shapeOf(Desktop::WindowId(window->winId()), kind);
}

// Another client that asks for ShapeNotify on a window, as GTK's drag sources do for every
// top-level window they may drop on, and counts what it is sent.
class ShapeListener
{
public:
    explicit ShapeListener(QWindow *window)
        : m_c(xcb_connect(nullptr, nullptr))
        , m_window(xcb_window_t(window->winId()))
    {
        m_event = xcb_get_extension_data(m_c, &xcb_shape_id)->first_event + XCB_SHAPE_NOTIFY;
        xcb_shape_select_input(m_c, m_window, 1);
        // Selected once the server has answered something sent after it.
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    ~ShapeListener() { xcb_disconnect(m_c); }

    // ShapeNotify events of each kind received so far.
    int count(xcb_shape_kind_t kind)
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
            if ((e->response_type & 0x7f) == m_event) {
                auto *notify = reinterpret_cast<xcb_shape_notify_event_t *>(e);
                if (notify->affected_window == m_window)
                    ++m_counts[notify->shape_kind];
            }
            std::free(e);
        }
        return m_counts[kind];
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_window;
    uint8_t m_event = 0;
    std::map<int, int> m_counts;
};

const QRect kCanvas(460, 0, 592, 190);

} // namespace

class TestNotchPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void isAnOverrideRedirectTransparentWindowOnTheNotch();
    void hostsTheRootViewWithItsObjects();
    void drawsNothingWhereTheViewDrawsNothing();
    void setFrame_data();
    void setFrame();
    void shapesFollowTheRootViewsFace_data();
    void shapesFollowTheRootViewsFace();
    void everyShapeChangeIsSentToOtherClients();
    void aFrameOutsideTheWindowMovesIt();
    void aRealNotchAfterAScreenChangeIsCoveredAndHungFrom();
    void shadowBandShowsOnlyUnderACompositor();
    void orderOutHidesButASnapNeverUnmaps();
    void takesKeyFocusOnlyWhenAskedAndGivesItBack();
    void pressInsideTakesKeyFocusForTyping();
    void leavesTheKeyboardAloneWhileAButtonIsHeld();
    void staysAboveAFullScreenWindow();
    void outlivesTheHostThatMadeIt();

private:
    std::uint32_t m_other = 0; // another application's window
};

void TestNotchPanel::initTestCase()
{
    QVERIFY(Desktop::isUsable());
    m_other = Desktop::createWindow(QRect(100, 400, 300, 200));
    QTRY_VERIFY_WITH_TIMEOUT(Desktop::ensureManaged(m_other), 20000);
}

// Every case starts with the other application active and the window manager settled.
void TestNotchPanel::init()
{
    QTRY_VERIFY_WITH_TIMEOUT(Desktop::ensureActive(m_other), 20000);
}

void TestNotchPanel::isAnOverrideRedirectTransparentWindowOnTheNotch()
{
    PanelUnderTest panel;
    QVERIFY(!serverView(panel.window).isViewable); // created out, the controller orders it in
    QVERIFY(panel.show());
    const Desktop::Window view = serverView(panel.window);
    QVERIFY(view.isOverrideRedirect);
    QVERIFY(view.isViewable);
    QCOMPARE(view.depth, 32);
    // Room for the open card and its shadow; the strip is what shows and takes input.
    QCOMPARE(view.geometry, kCanvas);
    QCOMPARE(serverShape(panel.window, Desktop::Shape::Input), QRegion(661, 0, 190, 24));
    QCOMPARE(serverShape(panel.window, Desktop::Shape::Bounding), QRegion(661, 0, 190, 24));
    QCOMPARE(panel.panel->frame(), PanelUnderTest::notchRect);
    QCOMPARE(panel.window->rootItem()->size(), QSizeF(592, 190));
    QCOMPARE(panel.window->rootItem()->property("frame").toRectF(), QRectF(201, 0, 190, 24));
}

void TestNotchPanel::hostsTheRootViewWithItsObjects()
{
    PanelUnderTest panel(QUrl(QStringLiteral("qrc:/Pellori/NotchRootView.qml")));
    QQuickItem *root = panel.window->rootItem();
    QVERIFY(root);
    QCOMPARE(root->property("notchHeight").toReal(), 24.0);
    QCOMPARE(root->property("isRealNotch").toBool(), false);
    QCOMPARE(root->property("store").value<QObject *>(), &panel.objects.store);
    QCOMPARE(root->property("focusTimer").value<QObject *>(), &panel.objects.focusTimer);
    QCOMPARE(root->property("controller").value<QObject *>(), &panel.objects.controller);
    QCOMPARE(root->size(), QSizeF(592, 190));
    QCOMPARE(root->property("frame").toRectF(), QRectF(201, 0, 190, 24));
    QCOMPARE(root->property("isComposited").toBool(), false);
}

void TestNotchPanel::drawsNothingWhereTheViewDrawsNothing()
{
    PanelUnderTest panel(QUrl(QStringLiteral("data:text/plain,")));
    QVERIFY(!panel.window->rootItem()); // a view that cannot be made leaves an empty panel
    QVERIFY(panel.show());
    const QImage image = panel.window->grabWindow();
    QVERIFY(!image.isNull());
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 0);

    PanelUnderTest drawn;
    QVERIFY(drawn.show());
    const QImage card = drawn.window->grabWindow();
    QCOMPARE(card.pixelColor(card.width() / 2, 2), QColor(0xe0, 0x40, 0x2a));
}

void TestNotchPanel::setFrame_data()
{
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<QRect>("window"); // where the face is, in root coordinates

    QTest::newRow("open card") << QRectF(476, 792, 560, 190) << QRect(476, 0, 560, 190);
    QTest::newRow("collapsing") << QRectF(476, 942, 560, 40) << QRect(476, 0, 560, 40);
    // Mid-animation frames are fractional; edges round, so the size does not jitter.
    QTest::newRow("between") << QRectF(500.4, 850.6, 511.2, 131.4) << QRect(500, 0, 512, 131);
    QTest::newRow("back on the notch") << PanelUnderTest::notchRect << QRect(661, 0, 190, 24);
}

void TestNotchPanel::setFrame()
{
    QFETCH(QRectF, frame);
    QFETCH(QRect, window);

    PanelUnderTest panel;
    QVERIFY(panel.show());
    panel.panel->setFrame(QRectF(476, 792, 560, 190), true);
    panel.panel->setFrame(frame, true);
    QCOMPARE(panel.panel->frame(), frame);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Input), QRegion(window), 20000);
    // The window itself holds still.
    QCOMPARE(serverView(panel.window).geometry, kCanvas);
    QCOMPARE(panel.window->rootItem()->size(), QSizeF(592, 190));
    QCOMPARE(panel.window->rootItem()->property("frame").toRectF(), QRectF(window.translated(-kCanvas.topLeft())));
}

// With the program's root view: the closed strip shows only itself, also while a shrinking
// frame is still wider; the open card shows its rounded outline and no shadow band (no
// compositor runs here). Input is the frame, cut down by what shows.
void TestNotchPanel::shapesFollowTheRootViewsFace_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<QRegion>("bounding");

    QTest::newRow("closed") << false << PanelUnderTest::notchRect << QRegion(661, 0, 190, 24);
    QTest::newRow("collapsing") << false << QRectF(476, 942, 560, 40) << QRegion(661, 0, 190, 24);
    QRegion card = QRegion(476, 0, 560, 174);
    QTest::newRow("open") << true << QRectF(476, 792, 560, 190) << card;
}

void TestNotchPanel::shapesFollowTheRootViewsFace()
{
    QFETCH(bool, open);
    QFETCH(QRectF, frame);
    QFETCH(QRegion, bounding);

    PanelUnderTest panel(QUrl(QStringLiteral("qrc:/Pellori/NotchRootView.qml")));
    QVERIFY(panel.show());
    // The fixture's controller opens over a panel of its own: the view here follows its state.
    panel.objects.controller.start();
    if (open)
        panel.objects.controller.beginFileDrag();
    QCOMPARE(panel.objects.controller.isOpen(), open);
    panel.panel->setFrame(frame, true);
    const QRect input = ScreenCoordinates::toQtPixels(frame);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Input), QRegion(input), 20000);
    const QRegion shown = serverShape(panel.window, Desktop::Shape::Bounding);
    if (!open) {
        QCOMPARE(shown, bounding);
        return;
    }
    // The card less its two rounded bottom corners: in at the middle of the bottom row, out
    // at the corner pixels, nothing of the band below.
    QVERIFY(shown.subtracted(bounding).isEmpty());
    QCOMPARE(shown.boundingRect(), bounding.boundingRect());
    QVERIFY(shown.contains(QPoint(756, 173)));
    QVERIFY(!shown.contains(QPoint(476, 173)));
    QVERIFY(!shown.contains(QPoint(1035, 173)));
    QVERIFY(!shown.contains(QPoint(476 + 5, 173 - 5)));
    QVERIFY(shown.contains(QPoint(476, 173 - 26)));
    QVERIFY(!shown.intersects(QRect(476, 174, 560, 16)));
}

// GTK's drag sources keep each window's shapes and refresh them only on ShapeNotify: a frame
// that grows without one leaves them dropping on the strip's old outline.
void TestNotchPanel::everyShapeChangeIsSentToOtherClients()
{
    PanelUnderTest panel;
    QVERIFY(panel.show());
    ShapeListener gtk(panel.window);
    QCOMPARE(gtk.count(XCB_SHAPE_SK_INPUT), 0);
    panel.panel->setFrame(QRectF(600, 900, 300, 82), true);
    QTRY_COMPARE_WITH_TIMEOUT(gtk.count(XCB_SHAPE_SK_INPUT), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(gtk.count(XCB_SHAPE_SK_BOUNDING), 1, 20000);
    panel.panel->setFrame(QRectF(476, 792, 560, 190), true);
    QTRY_COMPARE_WITH_TIMEOUT(gtk.count(XCB_SHAPE_SK_INPUT), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(gtk.count(XCB_SHAPE_SK_BOUNDING), 2, 20000);
    // The same frame again changes nothing and says nothing.
    panel.panel->setFrame(QRectF(476, 792, 560, 190), true);
    panel.panel->setFrame(PanelUnderTest::notchRect, true);
    QTRY_COMPARE_WITH_TIMEOUT(gtk.count(XCB_SHAPE_SK_INPUT), 3, 20000);
    QCOMPARE(gtk.count(XCB_SHAPE_SK_BOUNDING), 3);
}

// After a change of screens the frame may lie elsewhere: the window follows it.
void TestNotchPanel::aFrameOutsideTheWindowMovesIt()
{
    PanelUnderTest panel;
    QVERIFY(panel.show());
    panel.panel->setFrame(QRectF(100, 958, 190, 24), true);
    QTRY_COMPARE_WITH_TIMEOUT(serverView(panel.window).geometry, QRect(-101, 0, 592, 190), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Input), QRegion(100, 0, 190, 24), 20000);
    panel.panel->setFrame(QRectF(-85, 792, 560, 190), true);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Input), QRegion(-85, 0, 560, 190), 20000);
    QCOMPARE(serverView(panel.window).geometry, QRect(-101, 0, 592, 190));
}

// The notch rows shown by a new mode: the strip and the view follow the real notch, and the card
// hanging from it, taller than the window was made for, still fits.
void TestNotchPanel::aRealNotchAfterAScreenChangeIsCoveredAndHungFrom()
{
    PanelUnderTest panel(QUrl(QStringLiteral("qrc:/Pellori/NotchRootView.qml")));
    QVERIFY(panel.show());
    panel.objects.controller.start();
    QQuickItem *root = panel.window->rootItem();
    QVERIFY(root);

    panel.panel->setNotch(QSizeF(200, 37), true);
    QCOMPARE(root->property("notchHeight").toReal(), 37.0);
    QVERIFY(root->property("isRealNotch").toBool());
    const QRectF notch(656, 945, 200, 37);
    panel.panel->setFrame(notch, true);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Bounding), QRegion(656, 0, 200, 37), 20000);
    QCOMPARE(serverShape(panel.window, Desktop::Shape::Input), QRegion(656, 0, 200, 37));

    panel.objects.controller.beginFileDrag();
    const QRectF open(476, 779, 560, 203);
    panel.panel->setFrame(open, true);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Input), QRegion(476, 0, 560, 203), 20000);
    QVERIFY(serverView(panel.window).geometry.contains(QRect(476, 0, 560, 203)));
    QCOMPARE(root->property("openSize").toSizeF(), QSizeF(560, 203));
    // Nothing of the card is cut off at the foot of the window: its bottom rows show.
    QVERIFY(serverShape(panel.window, Desktop::Shape::Bounding).contains(QPoint(756, 203 - 16 - 1)));
}

// A compositor blends the shadow band beside and below the card; it is shown from the moment
// one starts and left out again once it has gone.
void TestNotchPanel::shadowBandShowsOnlyUnderACompositor()
{
    PanelUnderTest panel(QUrl(QStringLiteral("qrc:/Pellori/NotchRootView.qml")));
    QVERIFY(panel.show());
    panel.objects.controller.start();
    panel.objects.controller.beginFileDrag();
    QVERIFY(panel.objects.controller.isOpen());
    panel.panel->setFrame(QRectF(476, 792, 560, 190), true);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Bounding).boundingRect(),
                              QRect(476, 0, 560, 174), 20000);
    QVERIFY(!panel.window->isComposited());

    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    QVERIFY(compositor.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(panel.window->isComposited(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Bounding), QRegion(460, 0, 592, 190), 20000);
    QCOMPARE(panel.window->rootItem()->property("isComposited").toBool(), true);
    QCOMPARE(serverShape(panel.window, Desktop::Shape::Input), QRegion(476, 0, 560, 190));

    compositor.terminate();
    QVERIFY(compositor.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!panel.window->isComposited(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Bounding).boundingRect(),
                              QRect(476, 0, 560, 174), 20000);
}

void TestNotchPanel::orderOutHidesButASnapNeverUnmaps()
{
    PanelUnderTest panel;
    QVERIFY(panel.show());
    QSignalSpy visibility(panel.window, &QWindow::visibleChanged);

    // The controller's snap back onto the notch.
    panel.panel->setFrame(QRectF(476, 792, 560, 190), true);
    panel.panel->orderOut();
    panel.panel->setFrame(PanelUnderTest::notchRect, false);
    panel.panel->orderFront();
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Input), QRegion(661, 0, 190, 24), 20000);
    QCoreApplication::processEvents();
    QCOMPARE(visibility.size(), 0);
    QVERIFY(serverView(panel.window).isViewable);

    panel.panel->orderOut();
    QTRY_VERIFY_WITH_TIMEOUT(!serverView(panel.window).isViewable, 20000);
    panel.panel->orderFront();
    QTRY_VERIFY_WITH_TIMEOUT(serverView(panel.window).isViewable, 20000);
}

void TestNotchPanel::takesKeyFocusOnlyWhenAskedAndGivesItBack()
{
    const std::uint32_t other = m_other;
    PanelUnderTest panel;
    QVERIFY(panel.show());
    panel.panel->setFrame(QRectF(476, 792, 560, 190), true);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Input), QRegion(476, 0, 560, 190), 20000);
    QCOMPARE(Desktop::focusedWindow(), other);
    QVERIFY(!panel.window->isActive());

    panel.panel->makeKeyAndOrderFront();
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), panel.window, 20000);
    QCOMPARE(Desktop::focusedWindow(), std::uint32_t(panel.window->winId()));

    // Closing hands the keyboard back, so typing goes where it went before.
    panel.panel->orderOut();
    panel.panel->setFrame(PanelUnderTest::notchRect, false);
    panel.panel->orderFront();
    QTRY_COMPARE_WITH_TIMEOUT(Desktop::focusedWindow(), other, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.window->isActive(), 20000);
}

void TestNotchPanel::pressInsideTakesKeyFocusForTyping()
{
    PanelUnderTest panel;
    QVERIFY(panel.show());
    panel.panel->setFrame(QRectF(476, 792, 560, 190), true);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Input), QRegion(476, 0, 560, 190), 20000);
    auto *field = panel.window->rootItem()->findChild<QQuickItem *>(QStringLiteral("field"));
    QVERIFY(field);
    QVERIFY(!panel.window->isActive());

    Desktop::moveTo(QPoint(756, 60));
    Desktop::click(1);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), panel.window, 20000);
    QCOMPARE(Desktop::focusedWindow(), std::uint32_t(panel.window->winId()));
    Desktop::key(QStringLiteral("x"));
    QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), QStringLiteral("x"), 20000);
}

// A button held down elsewhere is a drag, perhaps out of another window: its source keeps the
// keyboard until the button comes up.
void TestNotchPanel::leavesTheKeyboardAloneWhileAButtonIsHeld()
{
    const std::uint32_t other = m_other;
    PanelUnderTest panel;
    QVERIFY(panel.show());
    panel.panel->setFrame(QRectF(476, 792, 560, 190), true);
    QTRY_COMPARE_WITH_TIMEOUT(serverShape(panel.window, Desktop::Shape::Input), QRegion(476, 0, 560, 190), 20000);
    QVERIFY(Desktop::moveTo(QPoint(250, 500)));
    Desktop::press(1);
    auto release = qScopeGuard([] { Desktop::release(1); });
    QTRY_VERIFY_WITH_TIMEOUT(panel.window->isPointerButtonHeld(), 20000);

    panel.panel->makeKeyAndOrderFront();
    QCOMPARE(Desktop::focusedWindow(), other);
    QVERIFY(!panel.window->isActive());

    release.dismiss();
    Desktop::release(1);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.window->isPointerButtonHeld(), 20000);
    panel.panel->makeKeyAndOrderFront();
    QTRY_COMPARE_WITH_TIMEOUT(Desktop::focusedWindow(), std::uint32_t(panel.window->winId()), 20000);
    panel.panel->orderOut();
    QTRY_COMPARE_WITH_TIMEOUT(Desktop::focusedWindow(), other, 20000);
}

void TestNotchPanel::staysAboveAFullScreenWindow()
{
    PanelUnderTest panel;
    QVERIFY(panel.show());

    QWindow fullScreen;
    fullScreen.resize(400, 300);
    fullScreen.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&fullScreen));
    fullScreen.requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(fullScreen.isActive(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(fullScreen.geometry(), QRect(0, 0, 1512, 982), 20000);
    QVERIFY(Desktop::stackingIndex(Desktop::WindowId(panel.window->winId())) > Desktop::stackingIndex(Desktop::WindowId(fullScreen.winId())));

    // Clicked, the window manager raises the full-screen window as far as it can.
    Desktop::moveTo(QPoint(300, 500));
    Desktop::click(1);
    fullScreen.raise();
    QTRY_VERIFY_WITH_TIMEOUT(fullScreen.isActive(), 20000);
    QCoreApplication::processEvents();
    QVERIFY(Desktop::stackingIndex(Desktop::WindowId(panel.window->winId())) > Desktop::stackingIndex(Desktop::WindowId(fullScreen.winId())));
}

void TestNotchPanel::outlivesTheHostThatMadeIt()
{
    ControllerFixture objects;
    std::unique_ptr<PanelWindow> panel;
    {
        LinuxPanelHost host;
        panel = host.createPanel(PanelUnderTest::notchRect, QSizeF(190, 24), false,
                                 ViewObjects{&objects.store, &objects.shelf, &objects.music, &objects.clipboard,
                                             &objects.focusTimer, &objects.preferences, &objects.controller});
    }
    auto *window = static_cast<LinuxPanelWindow *>(panel.get())->window();
    QVERIFY(window->rootItem());
    panel->orderFront();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    panel->setFrame(QRectF(476, 792, 560, 190), true);
    QTRY_COMPARE_WITH_TIMEOUT(window->rootItem()->property("frame").toRectF(), QRectF(16, 0, 560, 190), 20000);
    panel.reset();
}

QTEST_MAIN(TestNotchPanel)
#include "tst_notchpanel.moc"
