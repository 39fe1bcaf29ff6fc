#pragma once

#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QWidget>
#include <xcb/xcb.h>

// What the window manager says about a window, and requests sent to it the way a pager sends
// them, over Qt's own X connection.
namespace X11Window {

inline xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

inline xcb_atom_t atom(const char *name)
{
    auto cookie = xcb_intern_atom(connection(), 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection(), cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

inline QByteArray property(xcb_window_t window, const char *name, xcb_atom_t type)
{
    auto cookie = xcb_get_property(connection(), 0, window, atom(name), type, 0, 4096);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection(), cookie, nullptr);
    QByteArray bytes;
    if (reply)
        bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    free(reply);
    return bytes;
}

template<typename T>
inline QList<T> listProperty(xcb_window_t window, const char *name, xcb_atom_t type)
{
    const QByteArray bytes = property(window, name, type);
    QList<T> values;
    for (qsizetype i = 0; i + qsizetype(sizeof(T)) <= bytes.size(); i += sizeof(T))
        values << *reinterpret_cast<const T *>(bytes.constData() + i);
    return values;
}

inline QList<xcb_atom_t> atoms(xcb_window_t window, const char *name)
{
    return listProperty<xcb_atom_t>(window, name, XCB_ATOM_ATOM);
}

// The client windows from bottom to top.
inline QList<xcb_window_t> stacking()
{
    return listProperty<xcb_window_t>(root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

inline bool isManaged(xcb_window_t window)
{
    return listProperty<xcb_window_t>(root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW).contains(window);
}

// Managed and framed: the window manager acts on requests about it.
inline bool isFramed(QWidget *window)
{
    const auto id = xcb_window_t(window->winId());
    return isManaged(id) && !listProperty<uint32_t>(id, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).isEmpty();
}

// The topmost client window, or none.
inline xcb_window_t topmost()
{
    const QList<xcb_window_t> order = stacking();
    return order.isEmpty() ? xcb_window_t(XCB_WINDOW_NONE) : order.constLast();
}

inline void sendToRoot(xcb_window_t window, const char *type, std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(type);
    int i = 0;
    for (uint32_t d : data)
        event.data.data32[i++] = d;
    xcb_send_event(connection(), 0, root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection());
}

constexpr uint32_t kFromPager = 2;

// Moves the frame's top-left corner to the given point, as a user dragging the title bar would.
inline void moveFrame(QWidget *window, QPoint topLeft)
{
    constexpr uint32_t northWest = 1, hasX = 1 << 8, hasY = 1 << 9;
    sendToRoot(xcb_window_t(window->winId()), "_NET_MOVERESIZE_WINDOW",
               {northWest | hasX | hasY | (kFromPager << 12), uint32_t(topLeft.x()), uint32_t(topLeft.y()), 0, 0});
}

// Presses the window's close button, in effect: the window manager asks the window to close.
inline void closeFromWindowManager(QWidget *window)
{
    sendToRoot(xcb_window_t(window->winId()), "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, kFromPager});
}

} // namespace X11Window
