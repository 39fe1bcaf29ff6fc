// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlatformChoice.h"

#include "platform/linux/wayland/LayerShell.h"

#include <QByteArray>
#include <QtGlobal>

#include <wayland-client.h>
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

// The native panel is a layer surface; without the compositor's layer shell it could not exist.
// One registry round trip on a connection of its own, closed before Qt opens its own.
bool compositorHasLayerShell()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return false;
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    const bool offered = pellori_layer_shell_offered(display) != 0;
    wl_display_disconnect(display);
    return offered;
}

void useWayland()
{
    // Without Qt's Wayland plugin installed, XWayland still serves.
    qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    // Qt then gives the panel's surface (it bypasses window managers) no role: the layer
    // role is ours to give.
    qputenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1");
    // Qt would put every top-level window at the screen's origin; the panel's events must
    // carry the position where the compositor shows it.
    qputenv("QT_WAYLAND_DISABLE_FIXED_POSITIONS", "1");
}

} // namespace

bool PlatformChoice::apply()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    const QByteArray forced = qgetenv("PELLORI_WAYLAND");
    if (forced != "0" && compositorHasLayerShell()) {
        useWayland();
        return true;
    }
    if (forced == "1")
        std::fputs("pellori: PELLORI_WAYLAND=1, but no Wayland compositor with the layer shell (version 3 or "
                   "later) answers; running on X\n",
                   stderr);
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
