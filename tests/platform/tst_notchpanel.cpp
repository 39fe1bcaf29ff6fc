#include "PanelUnderTest.h"
#include "XTestDriver.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

xcb_connection_t *connection() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

template<typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(Reply *reply)
{
    return {reply, &std::free};
}

struct ServerView {
    bool overrideRedirect = false;
    bool viewable = false;
    int depth = 0;
    QRect geometry;
};

// The window as the X server has it.
ServerView serverView(QWindow *window)
{
    xcb_connection_t *c = connection();
    const auto id = xcb_window_t(window->winId());
    ServerView view;
    if (auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr))) {
        view.overrideRedirect = attributes->override_redirect;
        view.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    if (auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr))) {
        view.depth = geometry->depth;
        view.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
    }
    return view;
}

// Position of a window's top-level ancestor in the root's stacking order (higher is on top).
int stackingIndex(xcb_window_t window)
{
    xcb_connection_t *c = connection();
    xcb_window_t topLevel = window;
    xcb_window_t root = XCB_NONE;
    for (;;) {
        auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, topLevel), nullptr));
        if (!tree)
            return -1;
        root = tree->root;
        if (tree->parent == tree->root)
            break;
        topLevel = tree->parent;
    }
    auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (children[i] == topLevel)
            return i;
    }
    return -1;
}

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
    void orderOutHidesButASnapNeverUnmaps();
    void takesKeyFocusOnlyWhenAskedAndGivesItBack();
    void pressInsideTakesKeyFocusForTyping();
    void staysAboveAFullScreenWindow();
    void outlivesTheHostThatMadeIt();

private:
    XTestDriver m_x;
    std::uint32_t m_other = 0; // another application's window
};

void TestNotchPanel::initTestCase()
{
    QVERIFY(m_x.isOpen());
    m_other = m_x.createWindow(QRect(100, 400, 300, 200));
    QTRY_VERIFY(m_x.ensureManaged(m_other));
}

// Every case starts with the other application active and the window manager settled.
void TestNotchPanel::init()
{
    QTRY_VERIFY(m_x.ensureActive(m_other));
}

void TestNotchPanel::isAnOverrideRedirectTransparentWindowOnTheNotch()
{
    PanelUnderTest panel;
    QVERIFY(!serverView(panel.window).viewable); // created out, the controller orders it in
    QVERIFY(panel.show());
    const ServerView view = serverView(panel.window);
    QVERIFY(view.overrideRedirect);
    QVERIFY(view.viewable);
    QCOMPARE(view.depth, 32);
    QCOMPARE(view.geometry, QRect(661, 0, 190, 24));
    QCOMPARE(panel.panel->frame(), PanelUnderTest::notchRect);
    QCOMPARE(panel.window->rootItem()->size(), QSizeF(190, 24));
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
    QCOMPARE(root->size(), QSizeF(190, 24));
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
    QTest::addColumn<QRect>("window");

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
    QTRY_COMPARE(serverView(panel.window).geometry, window);
    QTRY_COMPARE(panel.window->rootItem()->size(), QSizeF(window.size()));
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
    QTRY_COMPARE(serverView(panel.window).geometry, QRect(661, 0, 190, 24));
    QCoreApplication::processEvents();
    QCOMPARE(visibility.size(), 0);
    QVERIFY(serverView(panel.window).viewable);

    panel.panel->orderOut();
    QTRY_VERIFY(!serverView(panel.window).viewable);
    panel.panel->orderFront();
    QTRY_VERIFY(serverView(panel.window).viewable);
}

void TestNotchPanel::takesKeyFocusOnlyWhenAskedAndGivesItBack()
{
    const std::uint32_t other = m_other;
    PanelUnderTest panel;
    QVERIFY(panel.show());
    panel.panel->setFrame(QRectF(476, 792, 560, 190), true);
    QTRY_COMPARE(serverView(panel.window).geometry.height(), 190);
    QCOMPARE(m_x.focusedWindow(), other);
    QVERIFY(!panel.window->isActive());

    panel.panel->makeKeyAndOrderFront();
    QTRY_COMPARE(QGuiApplication::focusWindow(), panel.window);
    QCOMPARE(m_x.focusedWindow(), std::uint32_t(panel.window->winId()));

    // Closing hands the keyboard back, so typing goes where it went before.
    panel.panel->orderOut();
    panel.panel->setFrame(PanelUnderTest::notchRect, false);
    panel.panel->orderFront();
    QTRY_COMPARE(m_x.focusedWindow(), other);
    QTRY_VERIFY(!panel.window->isActive());
}

void TestNotchPanel::pressInsideTakesKeyFocusForTyping()
{
    PanelUnderTest panel;
    QVERIFY(panel.show());
    panel.panel->setFrame(QRectF(476, 792, 560, 190), true);
    QTRY_COMPARE(serverView(panel.window).geometry.height(), 190);
    auto *field = panel.window->rootItem()->findChild<QQuickItem *>(QStringLiteral("field"));
    QVERIFY(field);
    QVERIFY(!panel.window->isActive());

    m_x.moveTo(QPoint(756, 60));
    m_x.click(1);
    QTRY_COMPARE(QGuiApplication::focusWindow(), panel.window);
    QCOMPARE(m_x.focusedWindow(), std::uint32_t(panel.window->winId()));
    m_x.key(QStringLiteral("x"));
    QTRY_COMPARE(field->property("text").toString(), QStringLiteral("x"));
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
    QTRY_VERIFY(fullScreen.isActive());
    QTRY_COMPARE(fullScreen.geometry(), QRect(0, 0, 1512, 982));
    QVERIFY(stackingIndex(xcb_window_t(panel.window->winId())) > stackingIndex(xcb_window_t(fullScreen.winId())));

    // Clicked, the window manager raises the full-screen window as far as it can.
    m_x.moveTo(QPoint(300, 500));
    m_x.click(1);
    fullScreen.raise();
    QTRY_VERIFY(fullScreen.isActive());
    QCoreApplication::processEvents();
    QVERIFY(stackingIndex(xcb_window_t(panel.window->winId())) > stackingIndex(xcb_window_t(fullScreen.winId())));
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
    QTRY_COMPARE(window->rootItem()->size(), QSizeF(560, 190));
    panel.reset();
}

QTEST_MAIN(TestNotchPanel)
#include "tst_notchpanel.moc"
