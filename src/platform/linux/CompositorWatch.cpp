// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompositorWatch.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <string>

namespace {

// Tracks whether a compositing manager runs on an X11 screen, by watching who owns that screen's
// compositor selection. The constructor resolves the selection's atom, subscribes to owner changes
// through XFixes on Qt's own connection and reads the starting state; afterwards the native event
// filter updates m_active and emits activeChanged. Without an X11 connection the constructor stops
// early and no filter is installed.
xcb_connection_t *qtConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The screen number of a root window, as the selection's name spells it.
int screenOf(xcb_connection_t *c, xcb_window_t root)
{
    int n = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++n) {
        if (it.data->root == root)
            return n;
    }
    return 0;
}

} // namespace

CompositorWatch::CompositorWatch(std::uint32_t root, QObject *parent)
    : QObject(parent)
    , m_connection(qtConnection())
{
    if (!m_connection)
        return;
    // Each X screen has its own selection; for screen 0 the name is _NET_WM_CM_S0.
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenOf(m_connection, root));
    // The 0 is only_if_exists: the atom is created when missing, so the watch also works before
    // any compositor has started.
    auto *atom = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.c_str()), nullptr);
    if (!atom)
        return;
    m_selection = atom->atom;
    std::free(atom);

    // Qt has negotiated XFixes on its connection already; asking again costs one round trip.
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        if (auto *version = xcb_xfixes_query_version_reply(
                m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr)) {
            std::free(version);
            m_firstEvent = xfixes->first_event;
            xcb_xfixes_select_selection_input(m_connection, root, m_selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            xcb_flush(m_connection);
            m_following = true;
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
    }
    // Asked after subscribing, so an owner change in between still arrives as an event instead of
    // being lost.
    m_active = queryOwner();
}

CompositorWatch::~CompositorWatch()
{
    if (m_following && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CompositorWatch::queryOwner() const
{
    auto *reply = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection),
                                                nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

bool CompositorWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The mask drops the top bit, which marks events sent by another client. Extension event codes
    // are assigned by the server at run time, hence the offset from m_firstEvent.
    if ((event->response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    auto *notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(event);
    if (notify->selection != m_selection)
        return false;
    // The window-destroy and client-close subtypes mean the owner is gone, so they count as
    // inactive, as does a new owner of none.
    const bool active = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE;
    // When one compositor takes over directly from another, the state stays true and no signal
    // goes out.
    if (active != m_active) {
        m_active = active;
        emit activeChanged();
    }
    return false; // Qt follows the same selection for its own windows
}
