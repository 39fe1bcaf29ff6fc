/*
 * Looks at the X11 desktop from outside the program under test: where its panel and windows are,
 * and what the screen shows. Each public function opens its own connection, walks the window tree
 * with the helpers above it, and closes the connection on return. Without a display, or when the
 * window is not found, the result is an empty region, rectangle or image. Positions are given in
 * root window coordinates.
 */
#include "Desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <memory>

namespace {

// A window may go away between listing it and reading it (a program that exits): that is no
// error for a look at the desktop, but Xlib's default handler would end the test.
int ignoreError(::Display *, XErrorEvent *) { return 0; }

// The comma operator installs the handler before the display is opened. The handler belongs to the
// whole process and stays in place after the connection closes. x is null when no display can be
// opened, so callers check it first.
struct Connection {
    ::Display *x = (XSetErrorHandler(ignoreError), XOpenDisplay(nullptr));
    ~Connection()
    {
        if (x)
            XCloseDisplay(x);
    }
};

// The order is Xlib's stacking order, bottom to top. A window that has gone gives an empty list.
QList<Window> children(::Display *x, Window of)
{
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int n = 0;
    QList<Window> found;
    if (XQueryTree(x, of, &root, &parent, &list, &n)) {
        for (unsigned int i = 0; i < n; ++i)
            found << list[i];
        XFree(list);
    }
    return found;
}

QString className(::Display *x, Window w)
{
    XClassHint hint{};
    if (!XGetClassHint(x, w, &hint))
        return {};
    const QString name = QString::fromLocal8Bit(hint.res_class);
    // Xlib allocates both strings of the hint, so the unused name has to be freed as well.
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

QString title(::Display *x, Window w)
{
    const Atom netName = XInternAtom(x, "_NET_WM_NAME", False), utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString text;
    // The length is in units of 32 bits, so at most 4096 bytes of the title are read. A window
    // without the property leaves the text empty.
    if (XGetWindowProperty(x, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success
        && data) {
        text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
    }
    return text;
}

QRect rootRect(::Display *x, Window w, const XWindowAttributes &a)
{
    int rx = 0, ry = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which under a window manager is often
    // a frame. Translating the window's own corner gives its place on the root window.
    XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &rx, &ry, &child);
    return QRect(rx, ry, a.width, a.height);
}

// Searches depth first and tests a window before its children, because a window manager may wrap a
// program's window in a frame. Windows not on screen are skipped with all they contain. Returns 0
// if none matches.
Window findTitled(::Display *x, Window in, const QString &wanted)
{
    for (Window w : children(x, in)) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(x, w, &a) || a.map_state != IsViewable)
            continue;
        if (title(x, w) == wanted)
            return w;
        if (const Window inner = findTitled(x, w, wanted))
            return inner;
    }
    return 0;
}

} // namespace

namespace Desktop {

QRegion panelShape(int kind)
{
    Connection d;
    if (!d.x)
        return {};
    // Window managers leave override-redirect windows alone, so the panel is a direct child of the
    // root and a.y is already its screen position.
    for (Window w : children(d.x, DefaultRootWindow(d.x))) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d.x, w, &a) || !a.override_redirect || a.map_state != IsViewable)
            continue;
        // A drag's icon is a window of the program too, but never at the top as wide as the strip.
        if (className(d.x, w) != QLatin1String("Pellori") || a.y != 0 || a.width < 190)
            continue;
        int count = 0, ordering = 0;
        XRectangle *rects = XShapeGetRectangles(d.x, w, kind, &count, &ordering);
        QRegion region;
        for (int i = 0; i < count; ++i)
            region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        if (rects)
            XFree(rects);
        // Shape rectangles are relative to the window: one at (10, 0) in a window at (500, 0)
        // becomes (510, 0).
        return region.translated(rootRect(d.x, w, a).topLeft());
    }
    return {};
}

// Uses the input shape, so this is the area that takes the pointer, which can be smaller than the
// window.
QRect panelFrame() { return panelShape(ShapeInput).boundingRect(); }

QRect windowFrame(const QString &wanted)
{
    Connection d;
    if (!d.x)
        return {};
    const Window w = findTitled(d.x, DefaultRootWindow(d.x), wanted);
    XWindowAttributes a{};
    // The window may close after it was found, so the second look can fail too.
    if (!w || !XGetWindowAttributes(d.x, w, &a))
        return {};
    return rootRect(d.x, w, a);
}

QImage grab()
{
    Connection d;
    if (!d.x)
        return {};
    const Window root = DefaultRootWindow(d.x);
    XWindowAttributes a{};
    XGetWindowAttributes(d.x, root, &a);
    XImage *image = XGetImage(d.x, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    // The pixel value carries no alpha, so the loop sets the top byte to 0xff, as Format_RGB32
    // expects.
    QImage picture(a.width, a.height, QImage::Format_RGB32);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            picture.setPixel(x, y, 0xff000000u | uint(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return picture;
}

} // namespace Desktop
