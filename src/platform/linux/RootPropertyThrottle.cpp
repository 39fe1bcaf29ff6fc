/*
 * Collects changes of two root window properties and gives Qt one notification per root and
 * property for each batch. The constructor prepares atoms, roots, stamp and a mailbox window, then
 * installs the filter. nativeEventFilter() swallows matching events into m_held and queues
 * passOn(), which sends a stamped copy of each to the mailbox. The copy returns through the same
 * filter, which knows it by its stamp and lets it reach Qt. It all runs on Qt's own X connection;
 * without one, nothing is installed.
 */
#include "RootPropertyThrottle.h"

#include <QGuiApplication>
#include <QRandomGenerator>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    // The 0 has the server create a missing atom, so a property first set later still matches.
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

RootPropertyThrottle::RootPropertyThrottle(QObject *parent)
    : QObject(parent)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    m_connection = x11 ? x11->connection() : nullptr;
    if (!m_connection)
        return;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it))
        m_roots.append(it.data->root);
    if (m_roots.isEmpty())
        return;
    m_workArea = intern(m_connection, "_NET_WORKAREA");
    m_supported = intern(m_connection, "_NET_SUPPORTED");
    // Never 0: a client's synthetic notification with the current time is not ours.
    m_stamp = QRandomGenerator::system()->generate() | 1u;
    // Never mapped and input only: the window is just an address for events.
    m_mailbox = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_mailbox, m_roots.first(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(m_connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

RootPropertyThrottle::~RootPropertyThrottle()
{
    // Still 0 if the constructor returned early; then there is no filter or window to undo.
    if (!m_mailbox)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_destroy_window(m_connection, m_mailbox);
    xcb_flush(m_connection);
}

bool RootPropertyThrottle::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks an event sent by a client and is masked off, so that sent ones are
    // examined too.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
    if ((notify->atom != m_workArea && notify->atom != m_supported) || !m_roots.contains(notify->window))
        return false;
    // Both the sent bit and the stamp must fit; another client's sent notification is held like
    // the server's.
    if ((event->response_type & 0x80) && notify->time == m_stamp)
        return false;
    const Change change{notify->window, notify->atom};
    // Fifty changes of one property on one root leave a single entry here.
    if (!m_held.contains(change))
        m_held.append(change);
    if (!m_passOnQueued) {
        m_passOnQueued = true;
        // Queued: runs once Qt has handled what it has read from the server.
        QMetaObject::invokeMethod(this, &RootPropertyThrottle::passOn, Qt::QueuedConnection);
    }
    return true;
}

void RootPropertyThrottle::passOn()
{
    m_passOnQueued = false;
    // With an empty event mask, the server delivers to the client that created the window, which
    // is this connection.
    for (const Change &change : std::as_const(m_held)) {
        xcb_property_notify_event_t notify{};
        notify.response_type = XCB_PROPERTY_NOTIFY;
        notify.window = change.root;
        notify.atom = change.atom;
        notify.time = m_stamp;
        notify.state = XCB_PROPERTY_NEW_VALUE;
        // Sent to our own window, so no other client hears it; Qt goes by the root it names.
        xcb_send_event(m_connection, 0, m_mailbox, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
    }
    m_held.clear();
    xcb_flush(m_connection);
}
