// SPDX-License-Identifier: GPL-3.0-or-later
#include "TopmostKeeper.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Windows without a platform handle are skipped, because winId() would create the native window as
// a side effect.
std::vector<xcb_window_t> ownWindows()
{
    std::vector<xcb_window_t> own;
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->handle())
            own.push_back(xcb_window_t(window->winId()));
    }
    return own;
}

} // namespace

TopmostKeeper::TopmostKeeper(QWindow *window, std::uint32_t root)
    : QObject(window)
    , m_window(window)
    , m_root(root)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    m_connection = x11 ? x11->connection() : nullptr;
    if (!m_connection || !m_root)
        return;
    // Add to the mask Qt has on the root: a mask of our own would replace it.
    auto *attributes =
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr);
    if (!attributes)
        return;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TopmostKeeper::~TopmostKeeper()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TopmostKeeper::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // The filter also runs for windows not yet created; calling winId() then would create the
    // window from inside event dispatch.
    if (eventType != "xcb_generic_event_t" || !m_window->handle())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const auto ours = xcb_window_t(m_window->winId());
    // The top bit marks events sent by another client. Masking it treats both kinds alike: 0x93
    // and 0x13 each give 19, a map notification.
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY: {
        auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
        // The event field names the window the notification was selected on, so this keeps reports
        // that came through the root. Leaving out our own window stops the raise in ensureOnTop()
        // from causing another check.
        if (map->event == m_root && map->window != ours)
            scheduleCheck();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto *configure = reinterpret_cast<xcb_configure_notify_event_t *>(event);
        if (configure->event == m_root && configure->window != ours)
            scheduleCheck();
        break;
    }
    default:
        break;
    }
    return false;
}

// One look at the stack per burst of events (a window being dragged sends one per step).
void TopmostKeeper::scheduleCheck()
{
    if (m_checkPending)
        return;
    m_checkPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the check, so a later event can queue the next one.
            m_checkPending = false;
            ensureOnTop();
        },
        Qt::QueuedConnection);
}

bool TopmostKeeper::ensureOnTop()
{
    if (!m_connection || !m_window->handle() || !m_window->isVisible())
        return false;
    const auto ours = xcb_window_t(m_window->winId());
    auto *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    const xcb_window_t *end = children + count;
    const xcb_window_t *at = std::find(children, end, ours);
    const bool found = at != end;
    // Windows above ours, bottom to top; our own (a drag's icon) may stay there.
    const std::vector<xcb_window_t> own = ownWindows();
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (const xcb_window_t *w = found ? at + 1 : end; w < end; ++w) {
        if (std::find(own.begin(), own.end(), *w) == own.end())
            cookies.push_back(xcb_get_window_attributes(m_connection, *w));
    }
    std::free(tree);
    if (!found)
        return false;
    bool covered = false;
    // Requests went out together, so the replies cost one round trip. Each reply is fetched even
    // once covered is true, since xcb would otherwise keep it queued. A window destroyed meanwhile
    // gives null and is skipped.
    for (const auto &cookie : cookies) {
        if (auto *a = xcb_get_window_attributes_reply(m_connection, cookie, nullptr)) {
            // Menus, tooltips and drag icons of other programs are override-redirect too and
            // go away on their own: they may pass over the panel.
            covered = covered || (a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
                                  !a->override_redirect);
            std::free(a);
        }
    }
    if (!covered)
        return false;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection, ours, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(m_connection);
    return true;
}
