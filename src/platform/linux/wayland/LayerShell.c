// SPDX-License-Identifier: GPL-3.0-or-later
#include "LayerShell.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

// Puts surfaces into the compositor's overlay layer and passes its events on to the caller's
// callbacks. Binding looks the layer shell up in the registry and keeps it in file-wide state,
// which creating a surface relies on, so a successful bind has to come first. Each created surface
// carries its callbacks and `data`; configure and closed events reach them through one shared
// listener while the display's queue is dispatched. The record lives until the caller destroys it,
// also after a closed event.
struct PelloriLayerSurface {
    struct zwlr_layer_surface_v1 *layer;
    PelloriLayerConfigured configured;
    PelloriLayerClosed closed;
    void *data;
};

// Version 3 lacks only the on-demand keyboard mode; 4 is the newest we use.
enum { minimum_version = 3, wanted_version = 4 };

// Shared by all surfaces and set once: after a successful bind, later calls keep this shell
// whatever display they pass.
static struct zwlr_layer_shell_v1 *shell;
// Stays 0 until a bind, so the on-demand keyboard counts as unavailable before then.
static uint32_t shell_version;

// Carries the request into the registry callback and the result out; a `version` of 0 means
// nothing suitable has been found yet.
struct Lookup {
    int bind;
    uint32_t version;
    struct zwlr_layer_shell_v1 *shell;
};

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    struct Lookup *lookup = data;
    if (lookup->version || strcmp(interface, zwlr_layer_shell_v1_interface.name) != 0 || version < minimum_version)
        return;
    // Binding above the advertised version is a protocol error, so the lower one is taken: an
    // offer of 5 gives 4, an offer of 3 gives 3.
    lookup->version = version < wanted_version ? version : wanted_version;
    if (lookup->bind)
        lookup->shell = wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, lookup->version);
}

// Nothing to do here, but libwayland needs a function in the slot when such an event arrives.
static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static struct Lookup look_up(struct wl_display *display, int bind)
{
    struct Lookup lookup = {bind, 0, NULL};
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &lookup);
    // The globals are announced during this round trip, so `lookup` is filled when it returns. The
    // registry must go before the function ends, because its listener points at this local
    // variable; a shell bound from it stays valid.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    return lookup;
}

uint32_t pellori_layer_shell_offered(struct wl_display *display) { return display ? look_up(display, 0).version : 0; }

int pellori_layer_shell_bind(struct wl_display *display)
{
    // A failed lookup leaves `shell` null, so the next call tries again.
    if (!shell && display) {
        const struct Lookup lookup = look_up(display, 1);
        shell = lookup.shell;
        shell_version = lookup.version;
    }
    return shell != NULL;
}

int pellori_layer_shell_has_on_demand_keyboard(void)
{
    return shell_version >= wanted_version;
}

static void configure(void *data, struct zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t width,
                      uint32_t height)
{
    struct PelloriLayerSurface *self = data;
    // Acknowledged before the callback, so that a commit made there already answers this
    // configure.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    if (self->configured)
        self->configured(self->data, width, height);
}

static void closed(void *data, struct zwlr_layer_surface_v1 *layer)
{
    (void)layer;
    // The output went away; nothing more will be shown on it.
    struct PelloriLayerSurface *self = data;
    // A configure that still arrives later is acknowledged but no longer reaches the caller.
    self->configured = NULL;
    // Nothing touches `self` after this call, so the callback may destroy the layer surface.
    if (self->closed)
        self->closed(self->data);
}

static const struct zwlr_layer_surface_v1_listener layer_listener = {configure, closed};

struct PelloriLayerSurface *pellori_layer_surface_create(struct wl_surface *surface, struct wl_output *output,
                                                         uint32_t width, uint32_t height,
                                                         PelloriLayerConfigured configured, PelloriLayerClosed closed,
                                                         void *data)
{
    if (!shell || !surface)
        return NULL;
    struct PelloriLayerSurface *self = calloc(1, sizeof *self);
    if (!self)
        return NULL;
    self->configured = configured;
    self->closed = closed;
    self->data = data;
    self->layer = zwlr_layer_shell_v1_get_layer_surface(shell, surface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                        "pellori");
    // Attached before the commit below, whose answer is the first configure event.
    zwlr_layer_surface_v1_add_listener(self->layer, &layer_listener, self);
    zwlr_layer_surface_v1_set_size(self->layer, width, height);
    zwlr_layer_surface_v1_set_anchor(self->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP);
    zwlr_layer_surface_v1_set_exclusive_zone(self->layer, 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(self->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_commit(surface);
    return self;
}

void pellori_layer_surface_set_size(struct PelloriLayerSurface *self, uint32_t width, uint32_t height)
{
    if (self)
        zwlr_layer_surface_v1_set_size(self->layer, width, height);
}

void pellori_layer_surface_set_keyboard(struct PelloriLayerSurface *self, enum PelloriKeyboard keyboard)
{
    if (!self)
        return;
    // Stays at none for an on-demand request on version 3, which does not know that mode.
    uint32_t mode = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
    if (keyboard == PELLORI_KEYBOARD_EXCLUSIVE)
        mode = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;
    else if (keyboard == PELLORI_KEYBOARD_ON_DEMAND && pellori_layer_shell_has_on_demand_keyboard())
        mode = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND;
    zwlr_layer_surface_v1_set_keyboard_interactivity(self->layer, mode);
}

void pellori_layer_surface_destroy(struct PelloriLayerSurface *self)
{
    if (!self)
        return;
    // The proxy goes first, since its listener data is `self`. The `wl_surface` remains the
    // caller's to destroy.
    zwlr_layer_surface_v1_destroy(self->layer);
    free(self);
}
