// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Chooses Qt's window-system plugin before the application object exists. In a Wayland session
// whose compositor has the layer shell (KWin, sway and the other wlroots compositors) the panel
// is a native layer surface; elsewhere (GNOME, a compositor without it, an X session) Pellori
// runs on X, through XWayland under Wayland, where an override-redirect window serves. A plugin
// the user chose with QT_QPA_PLATFORM is left alone. PELLORI_WAYLAND=0 forces X, =1 native
// Wayland (back to X, with one line on standard error, where that cannot be).
namespace PlatformChoice {

// Returns false, after one line on standard error, when neither can be reached.
bool apply();

} // namespace PlatformChoice
