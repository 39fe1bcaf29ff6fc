#include "PelloriProcess.h"
#include "WaylandSession.h"

#include <QRegion>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The session's XWayland, seen from a connection of the test's own.
class XView
{
public:
    XView()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_pidAtom = atom("_NET_WM_PID");
    }
    ~XView() { xcb_disconnect(m_connection); }

    bool isOpen() const { return m_root != 0; }

    // Where the mapped top-level windows of process `pid` take the pointer: geometry cut by the input
    // shape (the panel keeps the open card's size and shapes itself down to the face it shows).
    QList<std::pair<xcb_window_t, QRect>> windowsOf(qint64 pid) const
    {
        QList<std::pair<xcb_window_t, QRect>> found;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
        if (!tree)
            return found;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || windowPid(window) != pid)
                continue;
            Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
            if (!geometry)
                continue;
            QRect shown(geometry->x, geometry->y, geometry->width, geometry->height);
            Reply<xcb_shape_get_rectangles_reply_t> input(xcb_shape_get_rectangles_reply(
                m_connection, xcb_shape_get_rectangles(m_connection, window, XCB_SHAPE_SK_INPUT), nullptr));
            if (input) {
                QRegion region;
                const xcb_rectangle_t *r = xcb_shape_get_rectangles_rectangles(input.get());
                for (int k = 0; k < xcb_shape_get_rectangles_rectangles_length(input.get()); ++k)
                    region += QRect(geometry->x + r[k].x, geometry->y + r[k].y, r[k].width, r[k].height);
                shown &= region.boundingRect();
            }
            found.append({window, shown});
        }
        return found;
    }

    // Whether one of the windows shows exactly `rect`, and its id.
    std::optional<xcb_window_t> windowShowing(qint64 pid, const QRect &rect) const
    {
        for (const auto &[window, shown] : windowsOf(pid)) {
            if (shown == rect)
                return window;
        }
        return std::nullopt;
    }

private:
    xcb_atom_t atom(const char *name) const
    {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 1, std::uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }
    qint64 windowPid(xcb_window_t window) const
    {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return -1;
        return *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_NONE;
};

} // namespace

// Pellori started in a Wayland session with XWayland, driven through the compositor.
class TestWaylandSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), "runs in the isolated Wayland session");
        QVERIFY(m_x.isOpen());
        QVERIFY(m_pointer.start());
        // Out of the way of the strip before the program starts.
        QVERIFY(m_pointer.moveTo(756, 500));
        // The user's own choice of platform is not Pellori's: start as a session would.
        QVERIFY(m_pellori.start({"QT_QPA_PLATFORM", "PELLORI_DEBUG="}));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.errorOutput().contains("started notch="), 20000);
    }

    // The strip is an X window at the top centre, not a window the compositor tiles.
    void panelIsAnXWindowAtTheTopCentre()
    {
        const qint64 pid = m_pellori.process().processId();
        QTRY_VERIFY_WITH_TIMEOUT(m_x.windowShowing(pid, kStrip).has_value(), 10000);
        for (const auto &[viewPid, shell] : swayViews())
            QVERIFY2(viewPid != pid, qPrintable("Pellori has a managed " + shell + " window"));
    }

    void hoverOpensAndLeavingCloses()
    {
        const qint64 pid = m_pellori.process().processId();
        QVERIFY(hoverStrip(m_pointer, m_pellori));
        QTRY_VERIFY_WITH_TIMEOUT(m_x.windowShowing(pid, kCard).has_value(), 10000);
        // The compositor refuses the X focus the open panel asks for; that is no reason to close.
        QVERIFY(m_pointer.moveTo(kCard.center().x(), 150));
        QVERIFY(m_pointer.moveTo(kCard.left() + 20, 100));
        QVERIFY(m_x.windowShowing(pid, kCard).has_value());

        // 8 points below the card: past the slack, over the desktop the compositor draws.
        QElapsedTimer sinceLeaving;
        QVERIFY(m_pointer.moveTo(kCard.center().x(), kCard.bottom() + 1 + 8));
        sinceLeaving.start();
        QTRY_VERIFY_WITH_TIMEOUT(m_x.windowShowing(pid, kStrip).has_value(), 10000);
        qInfo("closed %lld ms after leaving", qint64(sinceLeaving.elapsed()));
    }

    // A click in a native Wayland window closes the open panel.
    void clickInWaylandWindowCloses()
    {
        QProcess terminal;
        terminal.start(QStringLiteral("foot"), {QStringLiteral("sleep"), QStringLiteral("600")});
        QVERIFY(terminal.waitForStarted(10000));
        auto hasTerminal = [&] {
            for (const auto &[viewPid, shell] : swayViews()) {
                if (viewPid == terminal.processId() && shell == "xdg_shell")
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasTerminal(), 20000);

        const qint64 pid = m_pellori.process().processId();
        QVERIFY(hoverStrip(m_pointer, m_pellori));
        QTRY_VERIFY_WITH_TIMEOUT(m_x.windowShowing(pid, kCard).has_value(), 10000);

        QVERIFY(m_pointer.moveTo(kCard.center().x(), 600)); // over the terminal
        QVERIFY(m_pointer.click());
        QTRY_VERIFY_WITH_TIMEOUT(m_x.windowShowing(pid, kStrip).has_value(), 10000);

        terminal.kill();
        terminal.waitForFinished(5000);
    }

private:
    XView m_x;
    CompositorPointer m_pointer;
    PelloriProcess m_pellori;
};

QTEST_GUILESS_MAIN(TestWaylandSession)
#include "tst_wayland_e2e.moc"
