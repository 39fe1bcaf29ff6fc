#include "PlatformChoice.h"

#include <QByteArray>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdio>

namespace {

// Connecting is the only sure test: DISPLAY may name a server that is gone, and a compositor
// that starts XWayland on demand does so on the first connection.
bool canReachX()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool reached = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return reached;
}

} // namespace

bool PlatformChoice::apply()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    if (!canReachX()) {
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty())
            std::fputs("pellori: no X display: DISPLAY is not set and XWayland is not running\n", stderr);
        else
            std::fprintf(stderr, "pellori: cannot connect to the X display %s\n", display.constData());
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}
