/*
 * Sends fake pointer motion and left-button events to the X server over a display connection of
 * its own, flushing after each request so that it goes out at once.
 */
#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

XTestPointer::XTestPointer() : m_display(XOpenDisplay(nullptr)) {}

XTestPointer::~XTestPointer()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool XTestPointer::isUsable() const
{
    int event, error, major, minor;
    // The null check has to come first: the extension query needs an open connection.
    return m_display && XTestQueryExtension(m_display, &event, &error, &major, &minor);
}

void XTestPointer::moveTo(QPoint global)
{
    XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
    XFlush(m_display);
    m_position = global;
}

void XTestPointer::press()
{
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XFlush(m_display);
}

void XTestPointer::release()
{
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XFlush(m_display);
}
