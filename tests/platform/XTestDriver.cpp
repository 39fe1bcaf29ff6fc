/*
 * Turns each request into Xlib and XTest calls on a private display connection, so the server
 * handles the input as if it came from a device or another client. Requests that change something
 * end in a sync, so the server has processed them on return, but the window manager reacts later
 * in its own time. That is why the two ensure methods return their current answer at once and
 * repeat their request only on some calls: the caller has to poll them.
 */
#include "XTestDriver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// XOpenDisplay gives null when no server can be reached. The other methods use the connection
// unchecked, so isOpen() must be true before they are called.
XTestDriver::XTestDriver() : m_display(XOpenDisplay(nullptr)) {}

XTestDriver::~XTestDriver()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// XSync also waits for the server to process the requests, where XFlush would only send them.
void XTestDriver::flush() { XSync(m_display, False); }

void XTestDriver::moveTo(QPoint p)
{
    // Screen -1 means the screen the pointer is already on.
    XTestFakeMotionEvent(m_display, -1, p.x(), p.y(), CurrentTime);
    flush();
}

void XTestDriver::moveBy(QPoint d)
{
    XTestFakeRelativeMotionEvent(m_display, d.x(), d.y(), CurrentTime);
    flush();
}

void XTestDriver::warpTo(QPoint p)
{
    XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, p.x(), p.y());
    flush();
}

QPoint XTestDriver::pointer() const
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return QPoint(rootX, rootY);
}

void XTestDriver::press(int button)
{
    XTestFakeButtonEvent(m_display, unsigned(button), True, CurrentTime);
    flush();
}

void XTestDriver::release(int button)
{
    XTestFakeButtonEvent(m_display, unsigned(button), False, CurrentTime);
    flush();
}

void XTestDriver::click(int button)
{
    press(button);
    release(button);
}

void XTestDriver::key(const QString &keysym, bool control)
{
    // Only the keycode is sent, without Shift, so "A" presses the same key as "a".
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym.toLatin1().constData()));
    const KeyCode ctrl = XKeysymToKeycode(m_display, XK_Control_L);
    if (control)
        XTestFakeKeyEvent(m_display, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(m_display, ctrl, False, CurrentTime);
    flush();
}

std::uint32_t XTestDriver::createWindow(const QRect &g)
{
    const int screen = DefaultScreen(m_display);
    const Window window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), g.x(), g.y(),
                                              unsigned(g.width()), unsigned(g.height()), 0,
                                              BlackPixel(m_display, screen), WhitePixel(m_display, screen));
    // Ask the window manager for the position we chose.
    XSizeHints hints{};
    // The US flags mark the geometry as chosen by the user, which window managers tend to respect
    // more than a program's own wish.
    hints.flags = USPosition | USSize;
    hints.x = g.x();
    hints.y = g.y();
    hints.width = g.width();
    hints.height = g.height();
    XSetWMNormalHints(m_display, window, &hints);
    XWMHints wmHints{};
    wmHints.flags = InputHint;
    wmHints.input = True;
    XSetWMHints(m_display, window, &wmHints);
    XMapWindow(m_display, window);
    flush();
    return std::uint32_t(window);
}

bool XTestDriver::isViewable(std::uint32_t window) const
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

bool XTestDriver::ensureManaged(std::uint32_t window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    // A framing window manager reparents the window into its frame, so a parent other than the
    // root shows that it has been taken over.
    if (parent != root && isViewable(window))
        return true;
    // Give the window manager a while before asking again.
    if (++m_manageAttempts[window] % 5 == 0) {
        // Mapping again sends the window manager a new map request; this happens on the window's
        // 5th, 10th, 15th unsuccessful poll.
        XUnmapWindow(m_display, window);
        XMapWindow(m_display, window);
        flush();
    }
    return false;
}

void XTestDriver::activate(std::uint32_t window)
{
    // As a pager asks the window manager to activate a window.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    // Source indication 2 stands for a pager, whose requests window managers follow more readily
    // than an application's.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    flush();
}

bool XTestDriver::ensureActive(std::uint32_t window)
{
    if (activeWindow() == window && focusedWindow() == window)
        return true;
    // The count is tested before it grows, so the first unsuccessful poll asks at once, then the
    // 6th and 11th. All windows share this counter.
    if (m_activateAttempts++ % 5 == 0) {
        activate(window);
        // Openbox ignores activating the window it already counts as active, also when it
        // has moved the focus to itself after a click on the desktop.
        XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
        flush();
    }
    return false;
}

std::uint32_t XTestDriver::activeWindow() const
{
    const Atom property = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::uint32_t window = 0;
    // Xlib hands over format 32 items as unsigned longs, even where those have 64 bits, hence the
    // cast below. The result stays 0 if the property is absent.
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), property, 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        window = std::uint32_t(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return window;
}

std::uint32_t XTestDriver::focusedWindow() const
{
    Window window = 0;
    int revert = 0;
    XGetInputFocus(m_display, &window, &revert);
    return std::uint32_t(window);
}
