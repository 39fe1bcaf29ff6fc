#pragma once

// Chooses Qt's window-system plugin before the application object exists. The panel needs X:
// override-redirect, its own focus and global pointer events have no counterpart in a plain
// Wayland client, so in a Wayland session Pellori runs through XWayland unless the user chose
// a plugin with QT_QPA_PLATFORM. With PELLORI_WAYLAND=1, where the compositor has the layer shell,
// it runs natively on Wayland and the panel is a layer surface.
namespace PlatformChoice {

// Returns false, after one line on standard error, when no X display can be reached.
bool apply();

} // namespace PlatformChoice
