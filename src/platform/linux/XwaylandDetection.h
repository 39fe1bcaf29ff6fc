// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

struct xcb_connection_t;

// What an X server says about itself that tells Xwayland apart from a server that owns the
// whole desktop. Xwayland has the XWAYLAND extension only since 23.1; older ones (Debian 12
// ships 22.1) name their RandR outputs XWAYLAND0, XWAYLAND1, … and every version names its
// input devices xwayland-pointer:N, xwayland-keyboard:N, ….
struct XServerReplies {
    bool xwaylandExtension = false;
    QList<QByteArray> outputNames;      // RandR outputs
    QList<QByteArray> inputDeviceNames; // XInput2 devices
    QByteArray vendor;                  // the connection setup's vendor string

    // Asks the server over `connection`; replies it does not give stay empty.
    static XServerReplies query(xcb_connection_t *connection, unsigned root);
};

// True when the replies come from Xwayland.
bool isXwayland(const XServerReplies &replies);
