// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotchPanel.h"

#include "platform/linux/CompositorWatch.h"
#include "platform/linux/PanelShape.h"
#include "platform/linux/TopmostKeeper.h"

#include <QGuiApplication>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSurfaceFormat>
#include <QThread>
#include <QTimer>
#include <QtMath>
#include <qpa/qplatformwindow_p.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <memory>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

xcb_connection_t *xcbConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool isOwnWindow(xcb_window_t id)
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->handle() && xcb_window_t(window->winId()) == id)
            return true;
    }
    return false;
}

bool debugEnabled() { return std::getenv("PELLORI_DEBUG") != nullptr; }

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    const xcb_window_t root = tree ? tree->root : XCB_NONE;
    std::free(tree);
    return root;
}

// Whether a thread of this process is blocked (asleep in a wait), as /proc has it.
bool isBlocked(int threadId)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(threadId));
    if (threadId <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(512);
    // "tid (name) state ...": the name may hold spaces and parentheses.
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.size() > end + 2 && line.at(end + 2) == 'S';
}

// Makes what the root view builds asynchronously (the card and its pages, after the strip's
// first frame) a millisecond at a time, with a pass of the event loop in between: a pointer that
// arrives meanwhile waits for one slice at most. Idle while nothing is being built.
class SlicedIncubation final : public QObject, public QQmlIncubationController
{
public:
    explicit SlicedIncubation(QObject *parent)
        : QObject(parent)
    {
        m_slice.setInterval(0);
        connect(&m_slice, &QTimer::timeout, this, [this] { incubateFor(1); });
    }

protected:
    void incubatingObjectCountChanged(int count) override
    {
        if (count > 0)
            m_slice.start();
        else
            m_slice.stop();
    }

private:
    QTimer m_slice;
};

} // namespace

NotchPanel::NotchPanel(const QRect &canvas, QSize notch)
    : m_notch(notch)
    , m_face(QPoint((canvas.width() - notch.width()) / 2, 0), notch)
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
             Qt::NoDropShadowWindowHint);
    // Only what the root view draws is visible.
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setColor(Qt::transparent);
    watchRenderThread();
    if (debugEnabled()) {
        // What a start is timed to: the first picture of the strip handed to the display.
        connect(
            this, &QQuickWindow::frameSwapped, this,
            [] {
                std::fputs("first frame\n", stderr);
                std::fflush(stderr);
            },
            Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    }
    setProperty("_q_showWithoutActivating", true);
    setGeometry(canvas);
    create();
    // Compositors draw no shadow around docks and keep them out of window switchers.
    if (auto *xcbWindow = nativeInterface<QNativeInterface::Private::QXcbWindow>())
        xcbWindow->setWindowType(QNativeInterface::Private::QXcbWindow::Dock);
    m_connection = xcbConnection();
    if (xcb_connection_t *connection = m_connection) {
        const xcb_window_t root = rootOf(connection, xcb_window_t(winId()));
        m_compositor = new CompositorWatch(root, this);
        connect(m_compositor, &CompositorWatch::activeChanged, this, &NotchPanel::compositingChanged);
        m_keeper = new TopmostKeeper(this, root);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    applyShapes();
}

NotchPanel::~NotchPanel()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    settleRenderThread();
    // Items go before their window.
    delete m_root;
}

// Qt 6.4's threaded software render loop hangs for good when the window is destroyed while its
// render thread is awake: the thread takes the last request in passing, ends its run, and then
// waits for more events that never come, while the window waits for it to end (a SIGTERM at a
// log-out then never ended us). Hidden, the thread draws nothing more; once it has passed its
// own event processing it only sleeps, and the window's end reaches it asleep.
void NotchPanel::settleRenderThread()
{
    hide();
    QObject *probe = m_renderThreadProbe.exchange(nullptr);
    if (!probe)
        return;
    auto passed = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(probe, [passed] { passed->release(); }, Qt::QueuedConnection);
    // A thread asleep already never takes the call, and needs none: the kernel shows it blocked.
    QElapsedTimer waited;
    waited.start();
    while (!passed->tryAcquire(1, 1) && waited.elapsed() < 250) {
        if (isBlocked(m_renderThreadId) && waited.elapsed() >= 2)
            break;
    }
    probe->deleteLater();
}

void NotchPanel::watchRenderThread()
{
    disconnect(m_probeConnection);
    if (QQuickWindow::sceneGraphBackend() != QLatin1String("software"))
        return;
    // Runs in the render thread; with the basic loop that is ours, and nothing needs settling.
    m_probeConnection = connect(
        this, &QQuickWindow::frameSwapped, this,
        [this] {
            if (QThread::currentThread() == thread())
                return;
            m_renderThreadId = int(gettid());
            m_renderThreadProbe = new QObject;
        },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
}

// The next create() makes a new native window; the render thread is settled before this one goes.
void NotchPanel::releaseSurface()
{
    settleRenderThread();
    destroy();
    m_shapesApplied = false;
    watchRenderThread();
}

bool NotchPanel::setRootView(QQmlEngine &engine, const QUrl &url, const QVariantMap &properties)
{
    delete m_root;
    // Without a controller the engine makes everything at once.
    if (!engine.incubationController())
        engine.setIncubationController(new SlicedIncubation(&engine));
    QQmlComponent component(&engine, url);
    // Qt 6.4 crashes creating from a component that failed to load.
    QObject *object = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        if (debugEnabled())
            qDebug("panel view not created: %s", qPrintable(component.errorString()));
        delete object;
        return false;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership); // the panel deletes it
    m_root = item;
    item->setParentItem(contentItem());
    item->setSize(size());
    item->setProperty("isComposited", isComposited());
    item->setProperty("frame", QRectF(m_face));
    item->setProperty("openSize",
                      QSizeF(size().width() - 2 * PanelShape::shadowSide, size().height() - m_hoverMargin));
    // The root view says which face it shows; the visible shape depends on it.
    const int showsCardIndex = item->metaObject()->indexOfProperty("showsCard");
    if (showsCardIndex >= 0) {
        const QMetaProperty property = item->metaObject()->property(showsCardIndex);
        if (property.hasNotifySignal()) {
            const QMetaMethod apply = metaObject()->method(metaObject()->indexOfMethod("applyShapes()"));
            connect(item, property.notifySignal(), this, apply);
        }
    }
    applyShapes();
    // Once the strip is on screen, the card and its pages are built, off the first hover's path.
    if (item->metaObject()->indexOfProperty("isPrebuilt") >= 0) {
        connect(
            this, &QQuickWindow::frameSwapped, item,
            [item] { item->setProperty("isPrebuilt", true); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    return true;
}

void NotchPanel::resizeEvent(QResizeEvent *event)
{
    QQuickWindow::resizeEvent(event);
    if (m_root)
        m_root->setSize(size());
}

bool NotchPanel::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !handle())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_EXPOSE)
        return false;
    auto *expose = reinterpret_cast<xcb_expose_event_t *>(event);
    if (expose->window != xcb_window_t(winId()) || !isExposed())
        return false;
    const qreal dpr = devicePixelRatio();
    const QRect area(QPoint(qFloor(expose->x / dpr), qFloor(expose->y / dpr)),
                     QPoint(qCeil((expose->x + expose->width) / dpr) - 1, qCeil((expose->y + expose->height) / dpr) - 1));
    const bool ours = QRegion(area).subtracted(m_uncovered).isEmpty();
    // Qt takes the series of rectangles when the last one (count 0) comes: a series with
    // rectangles of other causes must reach it whole.
    const bool swallow = ours && !(expose->count == 0 && m_exposePassed);
    if (!swallow)
        m_exposePassed = expose->count != 0;
    return swallow;
}

void NotchPanel::setFace(const QRect &frame)
{
    if (frame == m_face)
        return;
    m_face = frame;
    if (m_root)
        m_root->setProperty("frame", QRectF(frame));
    // The face moved, so a frame follows, and its flush sends the shapes with the picture: one
    // write to the server per step of the animation instead of two.
    setShapes(false);
}

void NotchPanel::setCanvas(const QRect &canvas)
{
    const QPoint moved = geometry().topLeft() - canvas.topLeft();
    m_face.translate(moved);
    setGeometry(canvas);
    if (m_root) {
        m_root->setSize(canvas.size());
        m_root->setProperty("frame", QRectF(m_face));
    }
    reapplyShapes();
}

void NotchPanel::setNotch(QSize notch, qreal notchHeight, bool isRealNotch, const QSizeF &openSize)
{
    m_notch = notch;
    if (m_root) {
        m_root->setProperty("notchHeight", notchHeight);
        m_root->setProperty("isRealNotch", isRealNotch);
        m_root->setProperty("openSize", openSize);
    }
    reapplyShapes();
}

void NotchPanel::setHoverMargin(int margin)
{
    m_hoverMargin = margin;
    reapplyShapes();
}

void NotchPanel::reapplyShapes()
{
    m_shapesApplied = false;
    applyShapes();
}

// Without X the window is a Wayland surface, which the compositor always blends.
bool NotchPanel::isComposited() const { return m_compositor ? m_compositor->isActive() : !xcbConnection(); }

int NotchPanel::shownFace() const
{
    const QVariant card = m_root ? m_root->property("showsCard") : QVariant();
    if (!card.isValid())
        return int(PanelShape::Shows::frame);
    return int(card.toBool() ? PanelShape::Shows::card : PanelShape::Shows::strip);
}

void NotchPanel::compositingChanged()
{
    if (m_root)
        m_root->setProperty("isComposited", isComposited());
    applyShapes();
}

void NotchPanel::applyShapes() { setShapes(true); }

void NotchPanel::setShapes(bool flush)
{
    const QRect window(QPoint(0, 0), geometry().size());
    const PanelShape::Face face{m_face, m_notch, PanelShape::Shows(shownFace()), isComposited(), m_hoverMargin};
    const QRegion bounding = PanelShape::bounding(face, window);
    // A window that ignores the mouse takes no input anywhere.
    const QRegion input =
        flags().testFlag(Qt::WindowTransparentForInput) ? QRegion() : PanelShape::input(face, window);
    if (m_shapesApplied && bounding == m_bounding && input == m_input)
        return;
    // What the new bounding shape uncovers is drawn by the next frame anyway (the face changed
    // there); the server's Expose for it would make the scene graph draw it once more, at once.
    // The server answers within a change or two.
    // The server sends a region of more than a few dozen rectangles (a rounded card's) as one
    // Expose of its extents, so the extents count as uncovered; they hold nothing else that the
    // server lost.
    const QRegion uncovered = m_shapesApplied ? QRegion(bounding.subtracted(m_bounding).boundingRect()) : QRegion();
    m_uncovered = m_lastUncovered + uncovered;
    m_lastUncovered = uncovered;
    m_bounding = bounding;
    m_input = input;
    m_shapesApplied = true;
    xcb_connection_t *connection = m_connection;
    if (!connection) {
        // A Wayland surface: the compositor blends the whole window, and the mask is where it
        // takes input (a region outside the window for none at all; an empty mask is no mask).
        if (handle())
            setMask(input.isEmpty() ? QRegion(-1, -1, 1, 1) : input);
        return;
    }
    if (!handle())
        return;
    const qreal dpr = devicePixelRatio();
    const auto set = [&](xcb_shape_kind_t kind, const QRegion &region) {
        std::vector<xcb_rectangle_t> rects;
        for (const QRect &r : region) {
            const int x = qRound(r.x() * dpr), y = qRound(r.y() * dpr);
            rects.push_back(xcb_rectangle_t{int16_t(x), int16_t(y), uint16_t(qRound((r.x() + r.width()) * dpr) - x),
                                            uint16_t(qRound((r.y() + r.height()) * dpr) - y)});
        }
        // An empty list is an empty shape (where Qt would take an empty mask for none at all).
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(winId()), 0,
                             0, uint32_t(rects.size()), rects.data());
    };
    // Qt keeps the visible part as the window's mask too; the pointer monitors read it.
    if (bounding.isEmpty())
        set(XCB_SHAPE_SK_BOUNDING, bounding);
    else
        setMask(bounding);
    set(XCB_SHAPE_SK_INPUT, input);
    if (flush)
        xcb_flush(connection);
}

// No window manager gives an override-redirect window focus: a press asks for it.
void NotchPanel::mousePressEvent(QMouseEvent *event)
{
    if (!isActive())
        takeKeyFocus();
    QQuickWindow::mousePressEvent(event);
}

bool NotchPanel::holdsXFocus(std::uint32_t *current) const
{
    xcb_connection_t *connection = xcbConnection();
    if (!connection || !handle())
        return false;
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (!reply)
        return false;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    if (current)
        *current = focus;
    return focus == xcb_window_t(winId());
}

void NotchPanel::takeKeyFocus()
{
    xcb_connection_t *connection = xcbConnection();
    if (!connection) {
        requestActivate();
        return;
    }
    std::uint32_t current = 0;
    if (!holdsXFocus(&current) && current != XCB_NONE && current != XCB_INPUT_FOCUS_POINTER_ROOT &&
        !isOwnWindow(current))
        m_previousFocus = current;
    // CurrentTime: the request may come from a timer, long after the last event we were sent.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

bool NotchPanel::isPointerButtonHeld() const
{
    xcb_connection_t *connection = xcbConnection();
    if (!connection || !handle())
        return false;
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, xcb_window_t(winId())), nullptr);
    if (!reply)
        return false;
    const bool held = reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4
                                     | XCB_BUTTON_MASK_5);
    std::free(reply);
    return held;
}

void NotchPanel::giveBackKeyFocus()
{
    xcb_connection_t *connection = xcbConnection();
    const std::uint32_t previous = std::exchange(m_previousFocus, 0);
    if (!connection || !holdsXFocus())
        return;
    if (previous) {
        const auto cookie = xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_POINTER_ROOT, previous,
                                                        XCB_CURRENT_TIME);
        xcb_generic_error_t *error = xcb_request_check(connection, cookie);
        if (!error)
            return;
        std::free(error); // that window is gone or hidden
    }
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(connection);
}
