/*
 * Creates a frameless native X11 window, fills it with one QML item and moves the keyboard focus
 * in and out by direct xcb requests. The constructor makes the native window, so setRootView() and
 * the focus methods have one to work on. takeKeyFocus() remembers which foreign window had the
 * focus, and giveBackKeyFocus() uses that id once and forgets it. Without an X11 connection,
 * taking focus falls back to Qt and giving it back does nothing.
 */
#include "NotchPanel.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSurfaceFormat>
#include <qpa/qplatformwindow_p.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_connection_t *xcbConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool isOwnWindow(xcb_window_t id)
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        // handle() is tested first because winId() would create a native window for one that has
        // none yet.
        if (window->handle() && xcb_window_t(window->winId()) == id)
            return true;
    }
    return false;
}

bool debugEnabled() { return std::getenv("PELLORI_DEBUG") != nullptr; }

} // namespace

NotchPanel::NotchPanel(const QRect &contentRect)
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
             Qt::NoDropShadowWindowHint);
    // Only what the root view draws is visible.
    QSurfaceFormat surface = format();
    // The format is fixed when the native window is created, so the alpha channel must be asked
    // for before create().
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setColor(Qt::transparent);
    setProperty("_q_showWithoutActivating", true);
    setGeometry(contentRect);
    // The window type below is set through the native window, which exists only from here on.
    create();
    // Compositors draw no shadow around docks and keep them out of window switchers.
    if (auto *xcbWindow = nativeInterface<QNativeInterface::Private::QXcbWindow>())
        xcbWindow->setWindowType(QNativeInterface::Private::QXcbWindow::Dock);
}

NotchPanel::~NotchPanel()
{
    // Items go before their window.
    delete m_root;
}

// The old view goes first, so after a failure the panel has no root view and rootItem() is null.
bool NotchPanel::setRootView(QQmlEngine &engine, const QUrl &url, const QVariantMap &properties)
{
    delete m_root;
    QQmlComponent component(&engine, url);
    // Qt 6.4 crashes creating from a component that failed to load.
    QObject *object = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        if (debugEnabled())
            qDebug("panel view not created: %s", qPrintable(component.errorString()));
        // Reached with null, or with a root object that is no QQuickItem and would otherwise leak.
        delete object;
        return false;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership); // the panel deletes it
    m_root = item;
    item->setParentItem(contentItem());
    item->setSize(size());
    return true;
}

void NotchPanel::resizeEvent(QResizeEvent *event)
{
    QQuickWindow::resizeEvent(event);
    if (m_root)
        m_root->setSize(size());
}

// No window manager gives an override-redirect window focus: a press asks for it.
void NotchPanel::mousePressEvent(QMouseEvent *event)
{
    if (!isActive())
        takeKeyFocus();
    QQuickWindow::mousePressEvent(event);
}

// Asks the X server and waits for its answer. `current` is written only when a reply came, so
// callers set it beforehand.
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
    // A second press while the panel has the focus keeps the remembered id, and so does focus
    // coming from another window of this program.
    if (!holdsXFocus(&current) && current != XCB_NONE && current != XCB_INPUT_FOCUS_POINTER_ROOT &&
        !isOwnWindow(current))
        m_previousFocus = current;
    // CurrentTime: the request may come from a timer, long after the last event we were sent.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

void NotchPanel::giveBackKeyFocus()
{
    xcb_connection_t *connection = xcbConnection();
    // Forgotten even when the focus has moved on, so a later call can't return it to an outdated
    // window.
    const std::uint32_t previous = std::exchange(m_previousFocus, 0);
    if (!connection || !holdsXFocus())
        return;
    if (previous) {
        // The checked form waits for the server's verdict, which also sends the request, so
        // success needs no flush.
        const auto cookie = xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_POINTER_ROOT, previous,
                                                        XCB_CURRENT_TIME);
        xcb_generic_error_t *error = xcb_request_check(connection, cookie);
        if (!error)
            return;
        std::free(error); // that window is gone or hidden
    }
    // With no window to return to, keys go to whichever window is under the pointer.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(connection);
}
