#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegion>
#include <QStringList>
#include <QtTest>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Drives the desktop as a user does, from outside the program: xdotool for the pointer and the
// keys, and a connection of its own to the X server to find and measure the program's windows.
class DesktopDriver
{
public:
    struct Window
    {
        xcb_window_t id = XCB_NONE;
        QRect geometry; // in root coordinates
        bool isViewable = false;
        bool isOverrideRedirect = false;
    };

    DesktopDriver()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_pidAtom = internAtom("_NET_WM_PID");
    }
    ~DesktopDriver() { xcb_disconnect(m_connection); }
    DesktopDriver(const DesktopDriver &) = delete;
    DesktopDriver &operator=(const DesktopDriver &) = delete;

    bool isOpen() const { return m_root != XCB_NONE; }

    // Runs xdotool to the end; true when it succeeded.
    static bool xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // Jumps the pointer there: the X server reports no raw motion for a warp.
    bool warpTo(QPoint p) const
    {
        // Not --sync: it waits for a change forever when the pointer is already there.
        return xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}) && pointerReaches(p);
    }
    // The server may take a moment after xdotool has gone.
    bool pointerReaches(QPoint p) const
    {
        QElapsedTimer timer;
        timer.start();
        while (pointer() != p) {
            if (timer.elapsed() > 1000)
                return false;
            QTest::qWait(5);
        }
        return true;
    }
    // XTest relative motion, which the server treats as a hand on the mouse (raw motion included).
    static bool moveBy(QPoint d)
    {
        return xdotool({"mousemove_relative", "--", QString::number(d.x()), QString::number(d.y())});
    }
    static bool key(const QString &keys) { return xdotool({"key", keys}); }
    static bool type(const QString &text) { return xdotool({"type", "--delay", "20", text}); }
    static bool click() { return xdotool({"click", "1"}); }

    QPoint pointer() const
    {
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr), &std::free);
        return reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
    }

    // Moves the pointer to `target` by relative motion in a few steps, as a hand would, and
    // corrects for any acceleration the server applies. True once it is there.
    bool glideTo(QPoint target, int steps = 4)
    {
        const QPoint start = pointer();
        for (int i = 1; i < steps; ++i) {
            const QPoint along = start + (target - start) * i / steps;
            if (!moveBy(along - pointer()))
                return false;
        }
        for (int attempt = 0; attempt < 5 && pointer() != target; ++attempt) {
            if (!moveBy(target - pointer()))
                return false;
        }
        return pointerReaches(target);
    }

    // The top-level windows of the process, as the X server has them now.
    QList<Window> windowsOf(qint64 pid) const
    {
        QList<Window> found;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &std::free);
        if (!tree)
            return found;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (pidOf(children[i]) == pid)
                found << window(children[i]);
        }
        return found;
    }

    // The process's one mapped override-redirect window, or an empty record when there is not exactly one.
    Window panelOf(qint64 pid) const
    {
        Window panel;
        int count = 0;
        for (const Window &w : windowsOf(pid)) {
            if (w.isOverrideRedirect && w.isViewable) {
                panel = w;
                ++count;
            }
        }
        return count == 1 ? panel : Window{};
    }

    Window window(xcb_window_t id) const
    {
        Window w;
        w.id = id;
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, id), nullptr),
            &std::free);
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, id), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, id, m_root, 0, 0),
                                            nullptr),
            &std::free);
        if (!attributes || !geometry || !origin)
            return w;
        w.isViewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        w.isOverrideRedirect = attributes->override_redirect;
        w.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        return w;
    }

    QRect geometryOf(xcb_window_t id) const { return window(id).geometry; }

    // A shape of a window (XCB_SHAPE_SK_BOUNDING or XCB_SHAPE_SK_INPUT), in root coordinates.
    QRegion shapeOf(xcb_window_t id, xcb_shape_kind_t kind) const
    {
        const QRect geometry = geometryOf(id);
        std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
            xcb_shape_get_rectangles_reply(m_connection, xcb_shape_get_rectangles(m_connection, id, kind), nullptr),
            &std::free);
        QRegion region;
        if (!reply)
            return region;
        const xcb_rectangle_t *r = xcb_shape_get_rectangles_rectangles(reply.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
            region += QRect(r[i].x, r[i].y, r[i].width, r[i].height);
        return region.translated(geometry.topLeft());
    }

    // Where a shaped window takes the pointer and drops: the extent of its input shape.
    QRect inputFrameOf(xcb_window_t id) const { return shapeOf(id, XCB_SHAPE_SK_INPUT).boundingRect(); }

    // The window that has the keyboard focus, as the server sees it.
    xcb_window_t focusedWindow() const
    {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &std::free);
        return reply ? reply->focus : XCB_NONE;
    }

private:
    xcb_atom_t internAtom(const char *name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    qint64 pidOf(xcb_window_t id) const
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, id, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                                   nullptr),
            &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return -1;
        return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
};
