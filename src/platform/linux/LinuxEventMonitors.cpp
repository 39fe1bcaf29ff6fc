// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxEventMonitors.h"

#include "KeyboardRelease.h"
#include "ScreenCoordinates.h"
#include "XwaylandDetection.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformscreen.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kLeftButton = 1;
constexpr std::uint32_t kRightButton = 3;
// How far beyond a window's edge a pointer that left it is taken to be when no global events
// tell where it went: clear of the hover slack the controller keeps around the panel.
constexpr qreal kLeaveDistance = 16;
// Bound on the walk down the window tree under the pointer.
constexpr int kMaxTreeDepth = 16;
// How deep below a frame its client may sit (openbox: 1, reparenting into a second frame: 2).
constexpr int kMaxFrameDepth = 3;
// How long a press on a panel waits for the tray host to say it was on our icon: a host calls
// us when the button goes up, and a click lasts about a tenth of a second.
constexpr int kPanelHoldMs = 500;
// Where the pointer is taken to be before anything has said where it is: on no screen.
constexpr QPointF kNowhere(-1e6, -1e6);

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_atom_t atom = XCB_NONE;
    if (auto *reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
                                            nullptr)) {
        atom = reply->atom;
        std::free(reply);
    }
    return atom;
}

template<typename Map>
auto handlersOf(const Map &map)
{
    // Handlers may add or remove monitors while they run; call the ones present at the start.
    std::vector<typename Map::mapped_type> list;
    list.reserve(map.size());
    for (const auto &[token, handler] : map)
        list.push_back(handler);
    return list;
}

QScreen *screenAtNative(QPoint native)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->handle() && screen->handle()->geometry().contains(native))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

bool debugEnabled() { return std::getenv("PELLORI_DEBUG") != nullptr; }

} // namespace

LinuxEventMonitors::LinuxEventMonitors(GlobalEvents globalEvents, QObject *parent)
    : QObject(parent)
    , m_mode(globalEvents)
{
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        m_wayland = true;
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &LinuxEventMonitors::focusWindowChanged);
    }
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        m_connection = x11->connection();
    if (!m_connection)
        return;

    if (auto *native = QGuiApplication::platformNativeInterface())
        m_root = std::uint32_t(reinterpret_cast<quintptr>(
            native->nativeResourceForScreen(QByteArrayLiteral("rootwindow"), QGuiApplication::primaryScreen())));
    if (!m_root) {
        const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        if (it.rem)
            m_root = it.data->root;
    }

    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(m_connection, &xcb_input_id);
    m_globalAvailable = m_mode != GlobalEvents::off && m_root && xinput && xinput->present;
    if (xinput && xinput->present)
        m_xinputOpcode = xinput->major_opcode;

    m_wmState = internAtom(m_connection, "WM_STATE");
    m_windowType = internAtom(m_connection, "_NET_WM_WINDOW_TYPE");
    m_dockType = internAtom(m_connection, "_NET_WM_WINDOW_TYPE_DOCK");
    m_holdTimer = new QTimer(this);
    m_holdTimer->setSingleShot(true);
    connect(m_holdTimer, &QTimer::timeout, this, &LinuxEventMonitors::releaseHeldPresses);

    // Under XWayland raw events only come while the pointer is over X windows.
    m_xwayland = m_mode == GlobalEvents::xwayland || isXwayland(XServerReplies::query(m_connection, m_root));
    qGuiApp->installNativeEventFilter(this);
}

LinuxEventMonitors::~LinuxEventMonitors()
{
    if (m_selected)
        deselect();
    if (m_connection)
        qGuiApp->removeNativeEventFilter(this);
    if (m_applicationFilter)
        qGuiApp->removeEventFilter(this);
}

QPointF LinuxEventMonitors::mouseLocation() const
{
    // Xwayland reports the last position it saw over an X window, wherever the pointer is now.
    if (m_xwayland && !m_positionSeen)
        return ScreenCoordinates::pointFromQt(kNowhere, 1);
    if (!m_location) {
        if (auto pointer = queryPointer()) {
            m_location = pointer->location;
            // Xwayland goes on answering with its last position inside the window the pointer
            // left, until it enters an X window again: a raw motion from the compositor's own
            // last movement may come after the leave.
            if (m_xwayland && !m_pointerOnOwnWindow && m_left && m_left->area.contains(pointer->location.position))
                m_location = m_left->location;
        } else {
            const QPoint pos = QCursor::pos();
            const QScreen *screen = QGuiApplication::screenAt(pos);
            m_location = Location{pos, screen ? 1 / screen->devicePixelRatio() : 1.0};
        }
    }
    return ScreenCoordinates::pointFromQt(m_location->position, m_location->pixel);
}

bool LinuxEventMonitors::isMouseButtonDown() const
{
    if (!m_connection || !m_root)
        return false;
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    if (!reply)
        return false;
    const bool down = reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3);
    std::free(reply);
    return down;
}

std::optional<EventMonitors::Token> LinuxEventMonitors::addGlobalMouseMovedMonitor(std::function<void()> handler)
{
    if (!ensureSelected())
        return std::nullopt;
    m_globalMoved.emplace(++m_next, std::move(handler));
    return m_next;
}

std::optional<EventMonitors::Token> LinuxEventMonitors::addGlobalMouseDownMonitor(std::function<void()> handler)
{
    if (!ensureSelected() && !m_wayland)
        return std::nullopt;
    m_globalDown.emplace(++m_next, std::move(handler));
    updateApplicationFilter();
    return m_next;
}

std::optional<EventMonitors::Token> LinuxEventMonitors::addLocalMouseMovedMonitor(std::function<void()> handler)
{
    m_localMoved.emplace(++m_next, std::move(handler));
    updateApplicationFilter();
    return m_next;
}

std::optional<EventMonitors::Token>
LinuxEventMonitors::addLocalKeyDownMonitor(std::function<bool(const KeyPress &)> handler)
{
    m_localKey.emplace(++m_next, std::move(handler));
    updateApplicationFilter();
    return m_next;
}

void LinuxEventMonitors::removeMonitor(Token token)
{
    m_globalMoved.erase(token);
    m_globalDown.erase(token);
    m_localMoved.erase(token);
    m_localKey.erase(token);
    if (m_selected && m_globalMoved.empty() && m_globalDown.empty())
        deselect();
    updateApplicationFilter();
}

// Raw events go to a mask of our own on the root for all master devices; Qt keeps its own
// selection there for all devices, which a mask for that same device id would replace.
bool LinuxEventMonitors::ensureSelected()
{
    if (m_selected)
        return true;
    if (!m_globalAvailable)
        return false;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    const auto cookie = xcb_input_xi_select_events_checked(m_connection, m_root, 1, &mask.head);
    if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
        if (debugEnabled())
            qDebug("raw pointer events refused: X error %d", error->error_code);
        std::free(error);
        m_globalAvailable = false;
        return false;
    }
    m_selected = true;
    return true;
}

void LinuxEventMonitors::deselect()
{
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    xcb_input_xi_select_events(m_connection, m_root, 1, &mask.head);
    xcb_flush(m_connection);
    m_selected = false;
    m_location.reset();
}

bool LinuxEventMonitors::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_FOCUS_OUT) {
        focusLeft(*static_cast<const xcb_focus_out_event_t *>(message));
        return false;
    }
    if (!m_selected)
        return false;
    if (type == XCB_BUTTON_PRESS) {
        // Only our own windows send us presses.
        const auto *press = static_cast<const xcb_button_press_event_t *>(message);
        claimPress(press->time, press->detail);
        return false;
    }
    if (type != XCB_GE_GENERIC)
        return false;
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
    if (generic->extension != m_xinputOpcode)
        return false;
    switch (generic->event_type) {
    case XCB_INPUT_RAW_MOTION:
        m_positionSeen = true; // the pointer moves over an X window: Xwayland knows where it is
        m_location.reset();
        m_motionPending = true;
        scheduleDispatch();
        break;
    case XCB_INPUT_RAW_BUTTON_PRESS: {
        const auto *press = static_cast<const xcb_input_raw_button_press_event_t *>(message);
        m_location.reset();
        if ((press->detail == kLeftButton || press->detail == kRightButton) && !m_globalDown.empty()) {
            // A press on one of our windows is followed by that window's own press event, which
            // claims it before dispatch; the pointer's position now is a second witness.
            const std::optional<Pointer> pointer = queryPointer();
            if (pointer)
                m_location = pointer->location;
            const Target target = pointer ? targetUnderPointer(*pointer) : Target::other;
            m_pendingPresses.push_back(
                PendingPress{press->time, press->detail, target == Target::own, target == Target::panel});
            scheduleDispatch();
        }
        break;
    }
    case XCB_INPUT_BUTTON_PRESS: {
        const auto *press = static_cast<const xcb_input_button_press_event_t *>(message);
        claimPress(press->time, press->detail);
        break;
    }
    default:
        break;
    }
    // Qt selects no raw events itself and passes over them.
    return false;
}

// The server sends a raw press and then, if the press went to one of our windows, that window's
// press; so a window press belongs to the latest raw press of the same time and button.
void LinuxEventMonitors::claimPress(std::uint32_t time, std::uint32_t button)
{
    if (m_pendingPresses.empty())
        return;
    PendingPress &latest = m_pendingPresses.back();
    if (latest.time == time && latest.button == button)
        latest.ownWindow = true;
}

// Raw events come in bursts; the handlers run once per burst, after Qt has read it, and share
// one pointer query.
void LinuxEventMonitors::scheduleDispatch()
{
    if (m_dispatchPending)
        return;
    m_dispatchPending = true;
    QMetaObject::invokeMethod(this, &LinuxEventMonitors::dispatch, Qt::QueuedConnection);
}

// Under XWayland a click in a native Wayland window sends no X event at all; the compositor only
// takes the keyboard focus away from our window. Focus that goes to a window of another program,
// or to none, after the pointer has left our windows counts as that click. While the pointer is
// still on ours it does not: that is a compositor refusing the focus we asked for (wlroots gives
// it back to the window it chose itself).
void LinuxEventMonitors::focusLeft(const xcb_focus_in_event_t &event)
{
    if (!m_xwayland || m_pointerOnOwnWindow || m_globalDown.empty() || event.mode != XCB_NOTIFY_MODE_NORMAL ||
        event.detail == XCB_NOTIFY_DETAIL_INFERIOR || !isOwnWindow(event.event))
        return;
    m_focusLossPending = true;
    scheduleDispatch();
}

void LinuxEventMonitors::dispatch()
{
    m_dispatchPending = false;
    if (std::exchange(m_motionPending, false)) {
        for (const auto &handler : handlersOf(m_globalMoved))
            handler();
    }
    const std::vector<PendingPress> presses = std::exchange(m_pendingPresses, {});
    for (const PendingPress &press : presses) {
        if (press.ownWindow)
            continue; // a click on our own window is no click in another application
        if (press.onPanel && m_holdsPanelPresses) {
            // The host's word may come first: a quick click reaches it, and its call reaches us,
            // before we have read the press.
            if (m_lastClaim.isValid() && m_lastClaim.elapsed() < kPanelHoldMs)
                continue;
            ++m_heldPresses;
            if (!m_holdTimer->isActive())
                m_holdTimer->start(kPanelHoldMs);
            continue;
        }
        for (const auto &handler : handlersOf(m_globalDown))
            handler();
    }
    if (std::exchange(m_focusLossPending, false) && !focusIsOurs()) {
        for (const auto &handler : handlersOf(m_globalDown))
            handler();
    }
}

void LinuxEventMonitors::claimHeldPresses()
{
    m_heldPresses = 0;
    m_lastClaim.start();
    if (m_holdTimer)
        m_holdTimer->stop();
}

void LinuxEventMonitors::releaseHeldPresses()
{
    for (int held = std::exchange(m_heldPresses, 0); held > 0; --held) {
        for (const auto &handler : handlersOf(m_globalDown))
            handler();
    }
}

// On Wayland a click in another program's window only takes the keyboard focus from ours; as
// under XWayland, that counts once the pointer has left our windows.
void LinuxEventMonitors::focusWindowChanged(QWindow *focus)
{
    const bool hadFocus = std::exchange(m_hadFocus, focus != nullptr);
    QWindow *lost = std::exchange(m_focusWindow, focus);
    if (focus)
        KeyboardRelease::forget(focus);
    // The panel gave the keyboard back itself: nobody clicked anywhere.
    if (!focus && KeyboardRelease::take(lost))
        return;
    // The focus going may unpin the card, which then answers to where the pointer went while
    // it was pinned; that is read once the card has seen the change.
    if (hadFocus && !focus && !m_localMoved.empty())
        QMetaObject::invokeMethod(this, &LinuxEventMonitors::notifyLocalMoved, Qt::QueuedConnection);
    if (!hadFocus || focus || m_pointerOnOwnWindow || m_globalDown.empty())
        return;
    // A button pressed on our window and still held: a drag out of it took the focus along (KWin
    // gives it to the window under the drag), no click elsewhere.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    m_focusLossPending = true;
    scheduleDispatch();
}

// Read after the burst of focus events: the focus may already have come back to one of ours.
bool LinuxEventMonitors::focusIsOurs() const
{
    if (!m_connection)
        return QGuiApplication::focusWindow() != nullptr;
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    if (!reply)
        return true; // nothing known: leave the panel alone
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    return isOwnWindow(focus);
}

bool LinuxEventMonitors::isOwnWindow(std::uint32_t id) const
{
    if (id == XCB_NONE)
        return false;
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->handle() && xcb_window_t(window->winId()) == id)
            return true;
    }
    return false;
}

std::optional<LinuxEventMonitors::Pointer> LinuxEventMonitors::queryPointer() const
{
    if (!m_connection || !m_root)
        return std::nullopt;
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint native(reply->root_x, reply->root_y);
    Pointer pointer;
    pointer.child = reply->child;
    std::free(reply);

    // Native pixels to Qt's logical ones, as Qt maps them for the screen under the pointer.
    const QScreen *screen = screenAtNative(native);
    if (screen && screen->handle()) {
        const qreal ratio = screen->devicePixelRatio();
        const QPoint nativeOrigin = screen->handle()->geometry().topLeft();
        pointer.location.position = QPointF(screen->geometry().topLeft()) + QPointF(native - nativeOrigin) / ratio;
        pointer.location.pixel = 1 / ratio;
    } else {
        pointer.location.position = native;
    }
    return pointer;
}

LinuxEventMonitors::Target LinuxEventMonitors::targetUnderPointer(const Pointer &pointer) const
{
    std::vector<xcb_window_t> own;
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (window->handle() && window->isVisible())
            own.push_back(xcb_window_t(window->winId()));
    }
    const auto isOwn = [&](xcb_window_t window) { return std::find(own.begin(), own.end(), window) != own.end(); };
    // The root's child is a window manager frame for managed windows; walk down to the client.
    xcb_window_t child = pointer.child;
    for (int depth = 0; child != XCB_NONE && depth < kMaxTreeDepth; ++depth) {
        if (isOwn(child))
            return Target::own;
        xcb_query_pointer_reply_t *reply =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, child), nullptr);
        if (!reply)
            break;
        child = reply->child;
        std::free(reply);
    }
    // On a window manager's frame (the title bar, a border) the pointer is over the manager's
    // windows, not ours: the frame counts as the window it holds.
    const xcb_window_t client = pointer.child != XCB_NONE ? clientOf(pointer.child) : XCB_NONE;
    if (client == XCB_NONE)
        return Target::other;
    if (isOwn(client))
        return Target::own;
    return isPanel(client) ? Target::panel : Target::other;
}

bool LinuxEventMonitors::isPanel(std::uint32_t window) const
{
    if (!m_windowType || !m_dockType)
        return false;
    auto *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, m_windowType, XCB_ATOM_ATOM, 0, 16), nullptr);
    if (!reply)
        return false;
    const auto *types = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
    const bool dock = std::find(types, types + count, m_dockType) != types + count;
    std::free(reply);
    return dock;
}

// The client in a top-level window: itself or the nearest window below it that carries WM_STATE.
// One level of the tree at a time, its requests sent together, so a frame costs a few round trips.
std::uint32_t LinuxEventMonitors::clientOf(std::uint32_t frame) const
{
    if (!m_wmState)
        return XCB_NONE;
    std::vector<xcb_window_t> level{frame};
    for (int depth = 0; depth < kMaxFrameDepth && !level.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> states;
        std::vector<xcb_query_tree_cookie_t> trees;
        for (xcb_window_t window : level) {
            states.push_back(xcb_get_property(m_connection, 0, window, m_wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
            trees.push_back(xcb_query_tree(m_connection, window));
        }
        xcb_window_t found = XCB_NONE;
        std::vector<xcb_window_t> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            if (auto *state = xcb_get_property_reply(m_connection, states[i], nullptr)) {
                if (state->type != XCB_NONE && found == XCB_NONE)
                    found = level[i];
                std::free(state);
            }
            if (auto *tree = xcb_query_tree_reply(m_connection, trees[i], nullptr)) {
                const xcb_window_t *children = xcb_query_tree_children(tree);
                next.insert(next.end(), children, children + xcb_query_tree_children_length(tree));
                std::free(tree);
            }
        }
        if (found != XCB_NONE)
            return found;
        level = std::move(next);
    }
    return XCB_NONE;
}

void LinuxEventMonitors::updateApplicationFilter()
{
    // Under (X)Wayland the crossing events also tell a focus loss from a click elsewhere.
    const bool wanted =
        !m_localMoved.empty() || !m_localKey.empty() || ((m_xwayland || m_wayland) && !m_globalDown.empty());
    if (wanted == m_applicationFilter)
        return;
    if (wanted)
        qGuiApp->installEventFilter(this);
    else
        qGuiApp->removeEventFilter(this);
    m_applicationFilter = wanted;
}

bool LinuxEventMonitors::eventFilter(QObject *watched, QEvent *event)
{
    // Events reach a window first and then its items; act on the window's copy only.
    if (!watched->isWindowType())
        return false;
    auto *window = static_cast<QWindow *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (m_localKey.empty())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (isModifierKey(key->key()))
            return false; // a change of modifiers, not a key going down
        const KeyPress press{key->key(), key->modifiers()};
        bool swallowed = false;
        for (const auto &handler : handlersOf(m_localKey))
            swallowed = handler(press) || swallowed;
        return swallowed;
    }
    case QEvent::Enter:
        // Xwayland sends a window mapped under the spot it last saw the pointer at an enter,
        // wherever the pointer is now: at start, only motion tells that it is really there.
        if (m_xwayland && !m_positionSeen)
            break;
        [[fallthrough]];
    case QEvent::MouseMove:
        windowPointerEvent(window, static_cast<const QSinglePointEvent *>(event)->globalPosition());
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        windowPointerEvent(window, window->mapToGlobal(static_cast<const QDropEvent *>(event)->position()));
        break;
    case QEvent::Leave:
    case QEvent::DragLeave:
        windowPointerLeft(window);
        break;
    default:
        break;
    }
    return false;
}

// Xwayland sends our windows motion events only while the compositor has the pointer over them:
// from then on its position is real.
void LinuxEventMonitors::windowPointerEvent(QWindow *window, QPointF globalPosition)
{
    m_pointerOnOwnWindow = true;
    m_positionSeen = true;
    m_left.reset();
    m_location = Location{globalPosition, 1 / window->devicePixelRatio()};
    notifyLocalMoved();
}

void LinuxEventMonitors::windowPointerLeft(QWindow *window)
{
    m_pointerOnOwnWindow = false;
    if (seesWholeDesktop()) {
        // The pointer is where the server says; a window that shrank away from it sends no motion.
        m_location.reset();
    } else {
        // No event will tell where the pointer went: take it to be just outside what it left.
        const Location last =
            m_location.value_or(Location{window->geometry().center(), 1 / window->devicePixelRatio()});
        m_location = outsideOf(window, last);
        m_left = Left{QRectF(window->geometry()), *m_location};
    }
    notifyLocalMoved();
}

LinuxEventMonitors::Location LinuxEventMonitors::outsideOf(QWindow *window, const Location &last) const
{
    // Beyond the whole window, not only beyond what takes input there: a card still growing
    // inside it must not take the pointer back in, as no event would tell it otherwise.
    const QRectF area(window->geometry());
    const QPointF p = last.position;
    if (!area.contains(p))
        return last;

    struct Exit {
        qreal distance;
        QPointF point;
    };
    Exit exits[] = {
        {p.x() - area.left(), QPointF(area.left() - kLeaveDistance, p.y())},
        {area.right() - p.x(), QPointF(area.right() + kLeaveDistance, p.y())},
        {p.y() - area.top(), QPointF(p.x(), area.top() - kLeaveDistance)},
        {area.bottom() - p.y(), QPointF(p.x(), area.bottom() + kLeaveDistance)},
    };
    std::sort(std::begin(exits), std::end(exits), [](const Exit &a, const Exit &b) { return a.distance < b.distance; });
    // A pointer cannot leave through an edge that has no screen beyond it.
    for (const Exit &exit : exits) {
        if (QGuiApplication::screenAt(exit.point.toPoint()))
            return Location{exit.point, last.pixel};
    }
    return Location{exits[0].point, last.pixel};
}

void LinuxEventMonitors::notifyLocalMoved()
{
    for (const auto &handler : handlersOf(m_localMoved))
        handler();
}
