// SPDX-License-Identifier: GPL-3.0-or-later
#include "X11EventThrottle.h"

#include <QGuiApplication>
#include <QRandomGenerator>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

X11EventThrottle::X11EventThrottle(QObject *parent)
    : QObject(parent)
{
    m_enterWait.setSingleShot(true);
    connect(&m_enterWait, &QTimer::timeout, this, &X11EventThrottle::passOn);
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
    m_enter = intern(m_connection, "XdndEnter");
    m_position = intern(m_connection, "XdndPosition");
    m_leave = intern(m_connection, "XdndLeave");
    m_drop = intern(m_connection, "XdndDrop");
    // Never 0: a client's synthetic notification with the current time is not ours.
    m_stamp = QRandomGenerator::system()->generate() | 1u;
    m_mailbox = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_mailbox, m_roots.first(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(m_connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11EventThrottle::~X11EventThrottle()
{
    if (!m_mailbox)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_destroy_window(m_connection, m_mailbox);
    xcb_flush(m_connection);
}

bool X11EventThrottle::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY:
        return holdProperty(event);
    case XCB_CLIENT_MESSAGE:
        return holdDrag(event);
    default:
        return false;
    }
}

bool X11EventThrottle::holdProperty(const void *event)
{
    const auto *notify = static_cast<const xcb_property_notify_event_t *>(event);
    if ((notify->atom != m_workArea && notify->atom != m_supported) || !m_roots.contains(notify->window))
        return false;
    if ((notify->response_type & 0x80) && notify->time == m_stamp)
        return false;
    const Change change{notify->window, notify->atom};
    if (!m_heldChanges.contains(change))
        m_heldChanges.append(change);
    queuePassOn();
    return true;
}

bool X11EventThrottle::holdDrag(const void *event)
{
    const auto *client = static_cast<const xcb_client_message_event_t *>(event);
    if (client->format != 32
        || (client->type != m_enter && client->type != m_position && client->type != m_leave && client->type != m_drop))
        return false;
    Message message{client->window, client->type, {}};
    std::memcpy(message.data, client->data.data32, sizeof message.data);
    // Ours, back from the server: Qt takes it now. Any sent before it that did not come back
    // (another filter took it) is not waited for.
    if (const qsizetype sent = m_sentMessages.indexOf(message); sent >= 0) {
        m_sentMessages.remove(0, sent + 1);
        return false;
    }
    // Only an enter starts holding; the rest are held only behind what is held already.
    if (message.type != m_enter && m_heldMessages.isEmpty() && m_sentMessages.isEmpty())
        return false;
    // An enter and its leave with nothing between them: neither changes anything.
    if (message.type == m_leave && !m_heldMessages.isEmpty() && m_heldMessages.last().type == m_enter
        && m_heldMessages.last().window == message.window && m_heldMessages.last().data[0] == message.data[0]) {
        m_heldMessages.removeLast();
        return true;
    }
    m_heldMessages.append(message);
    if (message.type == m_enter)
        m_lastEnter.start();
    queuePassOn();
    return true;
}

void X11EventThrottle::queuePassOn()
{
    if (m_passOnQueued)
        return;
    m_passOnQueued = true;
    // Queued: runs once Qt has handled what it has read from the server.
    QMetaObject::invokeMethod(this, &X11EventThrottle::passOn, Qt::QueuedConnection);
}

void X11EventThrottle::passOn()
{
    m_passOnQueued = false;
    for (const Change &change : std::as_const(m_heldChanges)) {
        xcb_property_notify_event_t notify{};
        notify.response_type = XCB_PROPERTY_NOTIFY;
        notify.window = change.root;
        notify.atom = change.atom;
        notify.time = m_stamp;
        notify.state = XCB_PROPERTY_NEW_VALUE;
        xcb_send_event(m_connection, 0, m_mailbox, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
    }
    m_heldChanges.clear();
    // A fresh enter at the end may have its leave right behind it: it and anything after it wait.
    QList<Message> waiting;
    if (!m_heldMessages.isEmpty() && m_heldMessages.last().type == m_enter && m_lastEnter.isValid()
        && m_lastEnter.elapsed() < enterWaitMs) {
        waiting.append(m_heldMessages.takeLast());
        if (!m_enterWait.isActive())
            m_enterWait.start(int(enterWaitMs - m_lastEnter.elapsed()) + 1);
    }
    for (const Message &message : std::as_const(m_heldMessages)) {
        xcb_client_message_event_t client{};
        client.response_type = XCB_CLIENT_MESSAGE;
        client.format = 32;
        client.window = message.window;
        client.type = message.type;
        std::memcpy(client.data.data32, message.data, sizeof message.data);
        xcb_send_event(m_connection, 0, m_mailbox, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&client));
        m_sentMessages.append(message);
    }
    m_heldMessages = waiting;
    xcb_flush(m_connection);
}
