// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A thin C layer over zwlr_layer_shell_v1 on a display the caller owns (Qt's): the generated
// protocol header is C only (an argument is named `namespace`).
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct wl_display;
struct wl_output;
struct wl_surface;
struct PelloriLayerSurface;

// Called once the compositor's configure is acknowledged: the surface may now be drawn.
typedef void (*PelloriLayerConfigured)(void *data, uint32_t width, uint32_t height);
// Called when the compositor will show the surface no more (its output went away); the layer
// must then be destroyed, and the surface with it, before another can be made.
typedef void (*PelloriLayerClosed)(void *data);

// The layer shell version we would use with this compositor (3 or 4), 0 when it offers none we can.
uint32_t pellori_layer_shell_offered(struct wl_display *display);
// The same, binding it on first use for the surfaces below. Call on the thread that dispatches the
// display's default queue.
int pellori_layer_shell_bind(struct wl_display *display);

// Version 4: the surface can take the keyboard when clicked, and lose it to a click elsewhere.
int pellori_layer_shell_has_on_demand_keyboard(void);

enum PelloriKeyboard {
    PELLORI_KEYBOARD_NONE,
    PELLORI_KEYBOARD_ON_DEMAND, // none where the shell lacks it
    PELLORI_KEYBOARD_EXCLUSIVE,
};

// Gives `surface` (no role, nothing committed yet) the layer role on `output` (null: the one the
// compositor chooses): overlay layer, anchored to the top edge (so centred on it), no exclusive
// zone, no keyboard; then the initial commit. Null when the shell is not bound.
struct PelloriLayerSurface *pellori_layer_surface_create(struct wl_surface *surface, struct wl_output *output,
                                                         uint32_t width, uint32_t height,
                                                         PelloriLayerConfigured configured, PelloriLayerClosed closed,
                                                         void *data);
// Takes effect with the surface's next commit.
void pellori_layer_surface_set_size(struct PelloriLayerSurface *layer, uint32_t width, uint32_t height);
// Takes effect with the surface's next commit.
void pellori_layer_surface_set_keyboard(struct PelloriLayerSurface *layer, enum PelloriKeyboard keyboard);
void pellori_layer_surface_destroy(struct PelloriLayerSurface *layer);

#ifdef __cplusplus
}
#endif
