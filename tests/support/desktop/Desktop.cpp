// SPDX-License-Identifier: GPL-3.0-or-later
#include "Desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QElapsedTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

// A window may go away between listing it and reading it (a program that exits): that is no
// error for a look at the desktop, but Xlib's default handler would end the test.
int ignoreError(::Display *, XErrorEvent *) { return 0; }

// The calling test's own windows come over Qt's connection: a round trip on it makes the server
// handle what Qt has sent before this connection looks.
void catchUpWithQt()
{
    // Many tests have a core application only, which qGuiApp would wrongly cast.
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Null when Qt runs on a platform other than X11, and then there is nothing to catch up with.
    auto *x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The answer itself is thrown away. The server handles a connection's requests in order, so
    // its arrival shows that the earlier ones are done.
    if (xcb_connection_t *c = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The test's one connection, opened on first use and kept for the process.
::Display *display()
{
    // The comma puts the error handler in place before the connection opens. Without a server the
    // result is null and stays null for the rest of the process, as a static is set only once.
    static ::Display *const x = (XSetErrorHandler(ignoreError), XOpenDisplay(nullptr));
    catchUpWithQt();
    return x;
}

::Window root() { return DefaultRootWindow(display()); }

// XSync waits until the server has handled the requests, where XFlush would only send them. That
// is why a caller can read the new state straight after a move or a click. False keeps queued
// events.
void flush() { XSync(display(), False); }

// Runs a desktop tool to the end; its exit code (-1 when it did not finish) and its output.
std::pair<int, QByteArray> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return {-1, {}};
    // A tool that reads its standard input would otherwise wait for more until the time runs out.
    process.closeWriteChannel();
    if (!process.waitForFinished(20000)) {
        // The second wait reaps the killed process before its QProcess is destroyed.
        process.kill();
        process.waitForFinished(5000);
        return {-1, {}};
    }
    // A crash also gives -1, but whatever the tool had printed by then is still returned.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

// The direct children in stacking order, lowest first, as XQueryTree reports them; stackingIndex()
// and panelOf() build on that order. A window that has gone gives an empty list.
QList<::Window> children(::Window of)
{
    ::Window rootReturn = 0, parent = 0, *list = nullptr;
    unsigned int n = 0;
    QList<::Window> found;
    if (XQueryTree(display(), of, &rootReturn, &parent, &list, &n)) {
        for (unsigned int i = 0; i < n; ++i)
            found << list[i];
        XFree(list);
    }
    return found;
}

::Window parentOf(::Window w)
{
    ::Window rootReturn = 0, parent = 0, *list = nullptr;
    unsigned int n = 0;
    // Zero stands both for a window that has gone and for the root, which has no parent; callers
    // that climb the tree stop on it.
    if (!XQueryTree(display(), w, &rootReturn, &parent, &list, &n))
        return 0;
    if (list)
        XFree(list);
    return parent;
}

// Empty when the window has no _NET_WM_NAME of type UTF8_STRING; the older WM_NAME is not
// consulted.
QString title(::Window w)
{
    const QByteArray bytes = Desktop::property(Desktop::WindowId(w), "_NET_WM_NAME", Desktop::atom("UTF8_STRING"));
    return QString::fromUtf8(bytes);
}

::Window findTitled(::Window in, const QString &wanted)
{
    // Searches depth first, because a window manager may have put the titled window inside a
    // frame. A window that is not viewable is skipped with its whole subtree, since nothing inside
    // it can be seen either. The title has to match in full.
    for (::Window w : children(in)) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display(), w, &a) || a.map_state != IsViewable)
            continue;
        if (title(w) == wanted)
            return w;
        if (const ::Window inner = findTitled(w, wanted))
            return inner;
    }
    return 0;
}

// Sends a window manager request: the message names the window it is about but goes to the root.
// The event holds five longs, so `data` may have at most five; those left out stay zero.
void sendToRoot(Desktop::WindowId window, const char *type, std::initializer_list<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Desktop::atom(type);
    event.xclient.format = 32;
    int i = 0;
    for (long d : data)
        event.xclient.data.l[i++] = d;
    // Window managers select these substructure events on the root, so this mask is what makes the
    // message reach them.
    XSendEvent(display(), root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    flush();
}

// The source indication of the EWMH messages: 2 means a pager or another direct action of the
// user, where 1 would mean an ordinary application.
constexpr long kFromPager = 2;

} // namespace

namespace Desktop {

// False without a display, and also when the server lacks the XTEST extension that the pointer,
// button and key functions here depend on.
bool isUsable()
{
    int event = 0, error = 0, major = 0, minor = 0;
    return display() && XTestQueryExtension(display(), &event, &error, &major, &minor);
}

QPoint pointer()
{
    ::Window rootReturn = 0, child = 0;
    int rootX = -1, rootY = -1, x = 0, y = 0;
    unsigned int mask = 0;
    // The query fails when the pointer is on another X screen. The negative point marks that, and
    // stepToward() and glide() test for it.
    if (!XQueryPointer(display(), root(), &rootReturn, &child, &rootX, &rootY, &x, &y, &mask))
        return {-1, -1};
    return {rootX, rootY};
}

bool warp(QPoint to)
{
    if (!display())
        return false;
    // Puts the pointer there directly, while moveTo() goes through XTEST and so looks like input
    // from a device.
    XWarpPointer(display(), None, root(), 0, 0, 0, 0, to.x(), to.y());
    flush();
    return true;
}

bool moveTo(QPoint to)
{
    // Screen -1 means the one the pointer is on now.
    if (!display() || !XTestFakeMotionEvent(display(), -1, to.x(), to.y(), CurrentTime))
        return false;
    flush();
    return true;
}

// The server may scale a relative motion by its pointer acceleration, so the pointer need not land
// exactly at the sum. Code that needs an exact place has to read pointer() again, as stepToward()
// does.
bool moveBy(QPoint delta)
{
    if (!display() || !XTestFakeRelativeMotionEvent(display(), delta.x(), delta.y(), CurrentTime))
        return false;
    flush();
    return true;
}

// Makes one step and returns true only when the pointer has reached the target. False means either
// that there is more to go or that the pointer cannot be read; glide() tells the two apart.
bool stepToward(QPoint to)
{
    constexpr int kStep = 6;
    const QPoint from = pointer(), delta = to - from;
    if (from.x() < 0)
        return false;
    if (delta.isNull())
        return true;
    // The longer axis sets the pace. A delta of (30, 10) has distance 30 and is scaled by 6/30 to
    // (6, 2), which keeps the direction. Within six pixels the whole delta is used, so the last
    // step can land exactly.
    const int distance = std::max(std::abs(delta.x()), std::abs(delta.y()));
    moveBy(distance <= kStep ? delta : delta * (double(kStep) / distance));
    return pointer() == to;
}

bool glide(QPoint to, int stepMs)
{
    // Acceleration may overshoot a step; the attempts bound the corrections.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (pointer().x() < 0)
            return false;
        if (stepToward(to))
            return true;
        // Lets the test's own windows handle this step's motion before the next, even when stepMs
        // is 0.
        QCoreApplication::processEvents();
        if (stepMs > 0)
            QTest::qWait(stepMs); // the hand's pace is the input here, not a wait for an outcome
    }
    // A thousand steps of up to six pixels cover about 6000 pixels along the longer axis; a target
    // that cannot be reached ends here instead of looping on.
    return false;
}

void brushPast(QPoint delta, int ms)
{
    moveBy(delta);
    // Blocks the thread instead of running the event loop, so the calling test's own windows do
    // not react between the way out and the way back.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    moveBy(-delta);
}

// X numbers the buttons 1 for left, 2 for middle and 3 for right. The button stays down on the
// server until release() is called with the same number.
void press(int button)
{
    XTestFakeButtonEvent(display(), unsigned(button), True, CurrentTime);
    flush();
}

void release(int button)
{
    XTestFakeButtonEvent(display(), unsigned(button), False, CurrentTime);
    flush();
}

void click(int button)
{
    press(button);
    release(button);
}

// Takes names joined by '+', such as "ctrl+shift+a". The four modifier names are accepted in any
// case; the others are X keysym names, which are case-sensitive, such as "Return". The plus key
// has to be written as "plus", because the sign itself separates.
bool key(const QString &chord)
{
    static const std::map<QString, KeySym> modifiers{{"ctrl", XK_Control_L}, {"shift", XK_Shift_L},
                                                     {"alt", XK_Alt_L},      {"super", XK_Super_L}};
    // All names are resolved before a key goes down, so an unknown one returns false without
    // leaving a modifier pressed.
    QList<KeyCode> codes;
    for (const QString &name : chord.split(QLatin1Char('+'))) {
        const auto modifier = modifiers.find(name.toLower());
        const KeySym sym = modifier != modifiers.end() ? modifier->second : XStringToKeysym(name.toLatin1().constData());
        // Only the key is looked up, not the level it needs: a capital letter still requires
        // "shift" in the chord.
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display(), sym);
        if (code == 0)
            return false;
        codes << code;
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display(), code, True, CurrentTime);
    // Releases in the opposite order, as a hand does: ctrl+c presses ctrl, then c, and lets go of
    // c before ctrl.
    std::reverse(codes.begin(), codes.end());
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display(), code, False, CurrentTime);
    flush();
    return true;
}

// Returns once the tool has finished typing. The pause between keys counts towards the 20 seconds
// run() allows, so a very long text ends in false.
bool type(const QString &text) { return run(QStringLiteral("xdotool"), {"type", "--delay", "20", text}).first == 0; }

Window window(WindowId id)
{
    Window w;
    // Set first, so a window that has gone still comes back with its id and otherwise the
    // defaults.
    w.id = id;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display(), id, &a))
        return w;
    int x = 0, y = 0;
    ::Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame. Translating the window's origin gives its place on the root.
    if (!XTranslateCoordinates(display(), id, root(), 0, 0, &x, &y, &child))
        return w;
    w.geometry = QRect(x, y, a.width, a.height);
    w.isViewable = a.map_state == IsViewable;
    w.isOverrideRedirect = a.override_redirect;
    w.depth = a.depth;
    return w;
}

// Looks only at direct children of the root, so a window that has been put inside a frame is not
// found. Those that bypass the window manager stay there. The process is taken from _NET_WM_PID,
// which the program has to set itself.
QList<Window> windowsOf(qint64 pid)
{
    QList<Window> found;
    for (::Window w : children(root())) {
        const QList<std::uint32_t> value = listProperty(WindowId(w), "_NET_WM_PID", XA_CARDINAL);
        if (value.size() == 1 && value.first() == pid)
            found << window(WindowId(w));
    }
    return found;
}

Window panelOf(qint64 pid)
{
    // The panel is recognised by its traits: it bypasses the window manager, is viewable, has its
    // top edge within the first 100 pixels and is at least as wide as the closed panel. When
    // several fit, the lowest in the stack is returned; when none does, an empty Window.
    for (const Window &w : windowsOf(pid)) {
        if (w.isOverrideRedirect && w.isViewable && w.geometry.y() >= 0 && w.geometry.y() < 100
            && w.geometry.width() >= closedPanel.width())
            return w;
    }
    return {};
}

QRegion shapeOf(WindowId id, Shape kind)
{
    const Window w = window(id);
    int count = 0, ordering = 0;
    XRectangle *rects =
        XShapeGetRectangles(display(), id, kind == Shape::Input ? ShapeInput : ShapeBounding, &count, &ordering);
    QRegion region;
    for (int i = 0; i < count; ++i)
        region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    if (rects)
        XFree(rects);
    // The server gives the rectangles relative to the window. For a window at (100, 0), one at
    // (10, 0) becomes (110, 0) on the screen.
    return region.translated(w.geometry.topLeft());
}

// The rectangle of the window that carries the title itself, in root coordinates; a null rectangle
// when no viewable window has it.
QRect windowFrame(const QString &wanted)
{
    const ::Window w = findTitled(root(), wanted);
    return w ? window(WindowId(w)).geometry : QRect();
}

WindowId rootWindow() { return WindowId(root()); }

// False lets the server create an atom that does not exist yet, so a new name still gives a usable
// one.
WindowId atom(const char *name) { return WindowId(XInternAtom(display(), name, False)); }

bool isComposited()
{
    // A compositing manager announces itself by owning a selection named after the screen,
    // _NET_WM_CM_S0 for screen 0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(display() ? DefaultScreen(display()) : 0);
    return display() && XGetSelectionOwner(display(), Atom(atom(name.constData()))) != None;
}

// The raw bytes of a property; empty when it is missing, has another type than asked for, or the
// window has gone. Items of 32 bits come back packed at four bytes each, as listProperty() expects
// them.
QByteArray property(WindowId window, const char *name, WindowId type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QByteArray bytes;
    // The length counts units of four bytes, so at most 16384 bytes are read and anything longer
    // is cut there.
    if (XGetWindowProperty(display(), window, atom(name), 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success
        && data) {
        // Xlib hands 32-bit items as longs.
        if (format == 32) {
            for (unsigned long i = 0; i < count; ++i) {
                // A long has eight bytes on 64-bit Linux, so copying the buffer as it is would put
                // padding between the items. Two atoms become 8 bytes here, not 16.
                const auto item = std::uint32_t(reinterpret_cast<const unsigned long *>(data)[i]);
                bytes.append(reinterpret_cast<const char *>(&item), sizeof item);
            }
        } else {
            bytes = QByteArray(reinterpret_cast<const char *>(data), int(count * unsigned(format / 8)));
        }
    }
    if (data)
        XFree(data);
    return bytes;
}

QList<std::uint32_t> listProperty(WindowId window, const char *name, WindowId type)
{
    const QByteArray bytes = property(window, name, type);
    QList<std::uint32_t> values;
    // Stops before an incomplete last item. An empty result does not tell a missing property from
    // an empty one.
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4)
        values << *reinterpret_cast<const std::uint32_t *>(bytes.constData() + i);
    return values;
}

QList<WindowId> atoms(WindowId window, const char *name) { return listProperty(window, name, XA_ATOM); }

// Kept by the window manager with the lowest window first, so it leaves out windows that bypass it
// and is empty when none runs. stackingIndex() asks the server instead and covers those too.
QList<WindowId> stacking() { return listProperty(WindowId(root()), "_NET_CLIENT_LIST_STACKING", XA_WINDOW); }

WindowId topmost()
{
    const QList<WindowId> order = stacking();
    return order.isEmpty() ? 0 : order.constLast();
}

QString windowManagerName()
{
    // The root's property names a helper window of the window manager, and that window carries the
    // name.
    const QList<WindowId> check = listProperty(WindowId(root()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.size() != 1)
        return {};
    return QString::fromUtf8(property(check.first(), "_NET_WM_NAME", atom("UTF8_STRING")));
}

bool isManaged(WindowId window)
{
    return listProperty(WindowId(root()), "_NET_CLIENT_LIST", XA_WINDOW).contains(window);
}

bool isFramed(WindowId window)
{
    // The window manager sets the frame extents; their presence is what counts here, not their
    // values.
    return isManaged(window) && !listProperty(window, "_NET_FRAME_EXTENTS", XA_CARDINAL).isEmpty();
}

void moveFrame(WindowId window, QPoint topLeft)
{
    constexpr long northWest = 1, hasX = 1 << 8, hasY = 1 << 9;
    // The first value packs the gravity into the low byte, marks x and y as given and puts the
    // source from bit 12 on: 1 + 256 + 512 + 8192 = 8961. The bits for width and height stay off,
    // so the two zeros do not resize the window. With north-west gravity the point places the
    // frame's corner.
    sendToRoot(window, "_NET_MOVERESIZE_WINDOW",
               {northWest | hasX | hasY | (kFromPager << 12), topLeft.x(), topLeft.y(), 0, 0});
}

// This message takes the time first and the source second, the reverse of _NET_ACTIVE_WINDOW
// below.
void closeFromWindowManager(WindowId window) { sendToRoot(window, "_NET_CLOSE_WINDOW", {CurrentTime, kFromPager}); }

void activate(WindowId window) { sendToRoot(window, "_NET_ACTIVE_WINDOW", {kFromPager, CurrentTime}); }

// What the window manager says is active, or 0; focusedWindow() asks the server where the keys go.
// The two can disagree for a while, which is why isActive() wants both.
WindowId activeWindow()
{
    const QList<WindowId> active = listProperty(WindowId(root()), "_NET_ACTIVE_WINDOW", AnyPropertyType);
    return active.size() == 1 ? active.first() : 0;
}

WindowId focusedWindow()
{
    ::Window window = 0;
    int revert = 0;
    // The server may also answer None (0) or PointerRoot (1), which are not windows.
    XGetInputFocus(display(), &window, &revert);
    return WindowId(window);
}

int stackingIndex(WindowId window)
{
    ::Window topLevel = window;
    // Climbs to the ancestor directly below the root, because a framed window is stacked by its
    // frame. A higher index is further up; a window that has gone gives -1.
    for (::Window parent = parentOf(topLevel); parent && parent != root(); parent = parentOf(topLevel))
        topLevel = parent;
    return int(children(root()).indexOf(topLevel));
}

// Returns as soon as the server has mapped the window or passed the request to the window manager,
// which may not have framed it yet; ensureManaged() is there to be polled for that.
WindowId createWindow(const QRect &g)
{
    const int screen = DefaultScreen(display());
    const ::Window window =
        XCreateSimpleWindow(display(), root(), g.x(), g.y(), unsigned(g.width()), unsigned(g.height()), 0,
                            BlackPixel(display(), screen), WhitePixel(display(), screen));
    // Ask the window manager for the position we chose.
    XSizeHints hints{};
    // Marks place and size as the user's choice, which window managers respect more than a
    // program's. The hints are set before mapping because they are read when the window appears.
    hints.flags = USPosition | USSize;
    hints.x = g.x();
    hints.y = g.y();
    hints.width = g.width();
    hints.height = g.height();
    XSetWMNormalHints(display(), window, &hints);
    XWMHints wmHints{};
    // Tells the window manager that the window wants keyboard focus, so it can be made active.
    wmHints.flags = InputHint;
    wmHints.input = True;
    XSetWMHints(display(), window, &wmHints);
    XMapWindow(display(), window);
    flush();
    return WindowId(window);
}

void destroyWindow(WindowId window)
{
    XDestroyWindow(display(), window);
    flush();
}

// Qualified because the parameter hides the function of the same name.
bool isViewable(WindowId window) { return Desktop::window(window).isViewable; }

// Made to be called repeatedly until true, which it returns once the window is viewable inside a
// parent other than the root, that is, inside a frame.
bool ensureManaged(WindowId window)
{
    static std::map<WindowId, int> attempts;
    const ::Window parent = parentOf(window);
    if (parent && parent != root() && isViewable(window))
        return true;
    // Give the window manager a while before asking again.
    if (++attempts[window] % 5 == 0) {
        // Unmapping and mapping again gives the window manager a new map request. It happens on
        // the 5th, 10th and 15th failed call and so on, counted for each window.
        XUnmapWindow(display(), window);
        XMapWindow(display(), window);
        flush();
    }
    return false;
}

bool isActive(WindowId window) { return activeWindow() == window && focusedWindow() == window; }

void requestActive(WindowId window)
{
    activate(window);
    // Openbox ignores activating the window it already counts as active, also when it has moved
    // the focus to itself after a click on the desktop.
    XSetInputFocus(display(), window, RevertToPointerRoot, CurrentTime);
    flush();
}

bool ensureActive(WindowId window)
{
    static int attempts = 0;
    if (isActive(window))
        return true;
    // Counts from zero, so the very first failed call asks at once and then each fifth one; the
    // calls between leave the window manager time to act. The count is shared by all windows.
    if (attempts++ % 5 == 0)
        requestActive(window);
    return false;
}

// Returns the milliseconds until the client answered, or -1 when the time ran out or the
// connection failed. A client answers from its event loop, so the figure shows how long that was
// busy.
double ping(WindowId window, int timeoutMs)
{
    // A connection of its own that hears the answers: clients send them to the root for those
    // that select its structure events (Qt does), which the kit's connection does not want.
    static xcb_connection_t *const c = [] {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root,
                                     XCB_CW_EVENT_MASK, &mask);
        return connection;
    }();
    // Goes out in the message's time field, which the client sends back unchanged, so a late
    // answer to an earlier ping is not taken for this one.
    static quint32 serial = 0;
    if (xcb_connection_has_error(c))
        return -1;
    const auto internAtom = [](const char *name) {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    };
    static const xcb_atom_t protocols = internAtom("WM_PROTOCOLS");
    static const xcb_atom_t pingAtom = internAtom("_NET_WM_PING");
    // Whatever came since the last ping.
    while (xcb_generic_event_t *e = xcb_poll_for_event(c))
        std::free(e);

    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = pingAtom;
    event.data.data32[1] = ++serial;
    event.data.data32[2] = window;
    QElapsedTimer timer;
    timer.start();
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    const int fd = xcb_get_file_descriptor(c);
    while (timer.elapsed() < timeoutMs) {
        // Empties xcb's own queue before polling: events already read from the socket would not
        // make the descriptor readable again.
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
            // The top bit marks an event sent by a client and has to be masked off: 0xa1 & 0x7f is
            // 0x21, a client message. The window is compared in data32[2], as the answer itself is
            // addressed to the root.
            const bool answer = (e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m->type == protocols
                && m->data.data32[0] == pingAtom && m->data.data32[1] == serial && m->data.data32[2] == window;
            std::free(e);
            if (answer)
                return double(timer.nsecsElapsed()) / 1e6;
        }
        if (xcb_connection_has_error(c))
            return -1;
        // At least 1 ms is passed, because a negative timeout would make poll() wait without end.
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, int(std::max<qint64>(1, timeoutMs - timer.elapsed())));
    }
    return -1;
}

// An X selection lives only as long as its owner, so the returned process has to be kept while the
// text should stay on the clipboard. Null when xclip did not start.
std::unique_ptr<QProcess> copy(const QByteArray &text)
{
    auto owner = std::make_unique<QProcess>();
    owner->setStandardOutputFile(QProcess::nullDevice());
    // With -quiet xclip stays in the foreground, so the process held here is the real owner and
    // not a parent that has already left.
    owner->start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard"});
    if (!owner->waitForStarted(10000))
        return nullptr;
    owner->write(text);
    // xclip reads to the end of its input, so it takes the clipboard only after this.
    owner->closeWriteChannel();
    return owner;
}

// Only the output is returned, so a failed xclip looks like an empty clipboard.
QByteArray paste() { return run(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"}).second; }

QImage grab(const QRect &area)
{
    XWindowAttributes a{};
    if (!display() || !XGetWindowAttributes(display(), root(), &a))
        return {};
    // A null area means the whole root. Others are clipped, because XGetImage fails outside the
    // root: on a 1920 pixel wide screen, an area from x 1900 with width 100 yields a picture 20
    // wide.
    const QRect r = area.isNull() ? QRect(0, 0, a.width, a.height) : area & QRect(0, 0, a.width, a.height);
    if (r.isEmpty())
        return {};
    XImage *image = XGetImage(display(), root(), r.x(), r.y(), unsigned(r.width()), unsigned(r.height()), AllPlanes,
                              ZPixmap);
    if (!image)
        return {};
    QImage picture(r.width(), r.height(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            picture.setPixel(x, y, 0xff000000u | uint(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return picture;
}

void keepShot(const QString &name, const QRect &area)
{
    const QString folder = qEnvironmentVariable("PELLORI_SHOT_DIR");
    // Does nothing unless the variable is set. The folder has to exist, as save() does not create
    // it and its result is not checked.
    if (!folder.isEmpty())
        grab(area).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

bool near(QRgb a, QRgb b, int tolerance)
{
    // Each channel is compared alone, so a large change in one is not hidden by two equal ones.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Counts the pixels in the area whose colour differs by more than 24 in some channel, which leaves
// out small rendering differences. The area has to lie inside both pictures; an empty one gives 0.
int differing(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!near(a.pixel(x, y), b.pixel(x, y), 24))
                ++count;
    return count;
}

void holdsFor(int ms, const std::function<bool()> &condition, const char *what)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        // On failure this leaves holdsFor() only, not the test that called it; the caller has to
        // look at the test's failed state if it must stop there.
        QVERIFY2(condition(), what);
        QTest::qWait(20);
    }
    // Checks once more after the last wait, and at least once when ms is 0.
    QVERIFY2(condition(), what);
}

// Describes one panel with a single plugin and replaces any panel settings already in the
// configuration folder, so a test needs a folder of its own. Position and plugin go into the XML
// as they are and must not hold characters that need escaping.
void configureXfcePanel(const QByteArray &position, int size, const QByteArray &plugin)
{
    const QString channel = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml");
    QDir().mkpath(channel);
    QFile file(channel + QStringLiteral("/xfce4-panel.xml"));
    // Ends the test program at once, as going on would test a panel with other settings.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the panel's settings");
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value=")"
               + position + R"("/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value=")"
               + QByteArray::number(size) + R"("/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value=")"
               + plugin + R"("/>
  </property>
</channel>
)");
}

} // namespace Desktop
