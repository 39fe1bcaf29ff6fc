// SPDX-License-Identifier: GPL-3.0-or-later
// Owns the clipboard as a native Wayland program would, with the types and values given, through
// the compositor's data control (as wl-copy does, but with several types at once: a password
// manager offers its text beside its secret mark). Prints "ready" once the compositor has the
// selection, serves it until another owner replaces it, then exits.
// Usage: clipboard_offer TYPE VALUE [TYPE VALUE]...
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

static struct wl_seat *seat;
static struct zwlr_data_control_manager_v1 *manager;
static int cancelled;
static int argc_;
static char **argv_;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static void send(void *data, struct zwlr_data_control_source_v1 *source, const char *type, int32_t fd)
{
    (void)data;
    (void)source;
    for (int i = 1; i + 1 < argc_; i += 2) {
        if (strcmp(argv_[i], type) != 0)
            continue;
        const char *value = argv_[i + 1];
        size_t left = strlen(value);
        while (left > 0) {
            const ssize_t written = write(fd, value, left);
            if (written <= 0)
                break;
            value += written;
            left -= (size_t)written;
        }
        break;
    }
    close(fd);
}

static void source_cancelled(void *data, struct zwlr_data_control_source_v1 *source)
{
    (void)data;
    (void)source;
    cancelled = 1;
}

static const struct zwlr_data_control_source_v1_listener source_listener = {send, source_cancelled};

int main(int argc, char **argv)
{
    argc_ = argc;
    argv_ = argv;
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "clipboard_offer: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    // What it bound outlives it.
    wl_registry_destroy(registry);
    if (!manager || !seat) {
        fprintf(stderr, "clipboard_offer: the compositor offers no data control\n");
        return 1;
    }
    struct zwlr_data_control_device_v1 *device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    struct zwlr_data_control_source_v1 *source = zwlr_data_control_manager_v1_create_data_source(manager);
    zwlr_data_control_source_v1_add_listener(source, &source_listener, NULL);
    if (argc < 3 || argc % 2 == 0) {
        fprintf(stderr, "usage: clipboard_offer TYPE VALUE [TYPE VALUE]...\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2)
        zwlr_data_control_source_v1_offer(source, argv[i]);
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    setvbuf(stdout, NULL, _IOLBF, 0);
    printf("ready\n");
    while (!cancelled && wl_display_dispatch(display) >= 0) {
    }
    zwlr_data_control_source_v1_destroy(source);
    zwlr_data_control_device_v1_destroy(device);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
