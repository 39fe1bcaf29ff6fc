// SPDX-License-Identifier: GPL-3.0-or-later
// The hand on the compositor's pointer and keyboard in Wayland tests, driven by lines on standard
// input, each answered with "ok" once the compositor has handled it. wlroots compositors take a
// zwlr_virtual_pointer_v1 device (keys go through wtype there); KWin takes its fake input.
//   move X Y      absolute position in the output's pixels (logical ones under KWin)
//   extent W H    the size of the box a move is in (wlroots: the output layout's box, which
//                 changes as outputs come and go)
//   press|release the left button
//   click         press and release
//   key NAME      press and release one key (KWin): Escape, Return, Left, Right, BackSpace, with
//                 an optional "ctrl+" before it
//   type TEXT     the letters, digits and blanks of TEXT, as on a US keyboard (KWin)
// Usage: compositor_input WIDTH HEIGHT
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#ifdef HAVE_FAKE_INPUT
#include "fake-input-client-protocol.h"
#endif

#include <ctype.h>
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

// Stays null until the registry announces a seat, and main hands it on to the virtual pointer as
// it is.
static struct wl_seat *seat;
static struct zwlr_virtual_pointer_manager_v1 *manager;
#ifdef HAVE_FAKE_INPUT
// Also the switch between the two ways of input: once it is bound, moves and buttons go through it
// and the virtual pointer is never created.
static struct org_kde_kwin_fake_input *fake;
#endif

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)data;
    // Only the first seat is kept where several are announced. Fake input is bound from version 4
    // on, the first with the keyboard request that stroke() sends.
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
#ifdef HAVE_FAKE_INPUT
    else if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
#else
    (void)version;
#endif
}

// Does nothing, but has to be there: libwayland aborts when an event arrives for an empty listener
// slot.
static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

// Milliseconds for the event timestamps, from a clock that never steps back: 12 s and 345678901 ns
// give 12345. The cast lets the value wrap after about 49.7 days.
static uint32_t now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

static struct zwlr_virtual_pointer_v1 *pointer;
// The box that positions are measured against, from the command line and later from "extent". Fake
// input moves do not read it.
static uint32_t width, height;

// Only queues the requests; the round trip in main sends them and waits until they are handled.
static void move_to(unsigned x, unsigned y)
{
#ifdef HAVE_FAKE_INPUT
    if (fake) {
        org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_int((int)x), wl_fixed_from_int((int)y));
        return;
    }
#endif
    // The compositor scales the position by the box, so x 960 in a width of 1920 is halfway
    // across. The frame after it marks the event group as complete.
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
    zwlr_virtual_pointer_v1_frame(pointer);
}

// Press and release are separate calls, so the button can stay held over several moves, which
// makes a drag.
static void button(uint32_t state)
{
#ifdef HAVE_FAKE_INPUT
    if (fake) {
        org_kde_kwin_fake_input_button(fake, BTN_LEFT, state);
        return;
    }
#endif
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, state);
    zwlr_virtual_pointer_v1_frame(pointer);
}

#ifdef HAVE_FAKE_INPUT
// In the same order as letter_codes, because a letter's index here picks its code there. Key codes
// follow the keyboard's rows, not the alphabet, so they cannot be computed from the letter.
static const char letters[] = "qwertyuiopasdfghjklzxcvbnm";
static const int letter_codes[] = {KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O, KEY_P,
                                   KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K, KEY_L, KEY_Z,
                                   KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M};
// Indexed by the digit's value. A table is needed since KEY_0 comes after KEY_9 in the key codes.
static const int digit_codes[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};

// Modifiers go down before the key and come up after it in reverse order, so none is left held for
// the next stroke.
static void stroke(int code, int shift, int ctrl)
{
    if (ctrl)
        org_kde_kwin_fake_input_keyboard_key(fake, KEY_LEFTCTRL, WL_KEYBOARD_KEY_STATE_PRESSED);
    if (shift)
        org_kde_kwin_fake_input_keyboard_key(fake, KEY_LEFTSHIFT, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)code, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)code, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (shift)
        org_kde_kwin_fake_input_keyboard_key(fake, KEY_LEFTSHIFT, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (ctrl)
        org_kde_kwin_fake_input_keyboard_key(fake, KEY_LEFTCTRL, WL_KEYBOARD_KEY_STATE_RELEASED);
}

// Returns 0 without sending anything when the name is not in the table; names are case sensitive.
// "ctrl+Left" loses its first five characters, matches "Left" and is sent with Ctrl held.
static int key(const char *name)
{
    static const struct {
        const char *name;
        int code;
    } keys[] = {{"Escape", KEY_ESC}, {"Return", KEY_ENTER}, {"Left", KEY_LEFT}, {"Right", KEY_RIGHT},
                {"BackSpace", KEY_BACKSPACE}};
    const int ctrl = strncmp(name, "ctrl+", 5) == 0;
    if (ctrl)
        name += 5;
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
        if (strcmp(name, keys[i].name) == 0) {
            stroke(keys[i].code, 0, ctrl);
            return 1;
        }
    }
    return 0;
}

// Sends each character as it reads it and returns 0 at the first one it cannot type; the strokes
// before that one are already queued.
static int type(const char *text)
{
    for (const char *c = text; *c; ++c) {
        const char lower = (char)tolower((unsigned char)*c);
        // For 'E' this finds 'e' at index 2, which gives KEY_E, and the capital adds Shift.
        const char *letter = strchr(letters, lower);
        if (*c == ' ')
            stroke(KEY_SPACE, 0, 0);
        else if (isdigit((unsigned char)*c))
            stroke(digit_codes[*c - '0'], 0, 0);
        else if (isalpha((unsigned char)*c) && letter)
            stroke(letter_codes[letter - letters], isupper((unsigned char)*c), 0);
        else
            return 0;
    }
    return 1;
}
#endif

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    width = (uint32_t)strtoul(argv[1], NULL, 10);
    height = (uint32_t)strtoul(argv[2], NULL, 10);
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "compositor_input: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    // The registry's events are dispatched in here, so the globals above are set, or known to be
    // absent, only after it.
    wl_display_roundtrip(display);
    // What it bound outlives it.
    wl_registry_destroy(registry);
    int ready = 0;
#ifdef HAVE_FAKE_INPUT
    if (fake) {
        // Has to come before any fake input request, as the compositor decides by it whether to
        // accept them.
        org_kde_kwin_fake_input_authenticate(fake, "compositor_input", "tests drive the pointer and keys");
        ready = 1;
    }
#endif
    if (!ready && manager) {
        pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
        ready = 1;
    }
    if (!ready) {
        fprintf(stderr, "compositor_input: the compositor offers neither a virtual pointer nor fake input\n");
        return 1;
    }
    // Lets the compositor handle the new device or the authentication before "ready" is printed.
    wl_display_roundtrip(display);
    // A pipe would otherwise be fully buffered, and a test waiting for an answer would never see
    // it.
    setvbuf(stdout, NULL, _IOLBF, 0);
    printf("ready\n");

    char line[512];
    // Ends at end of input. A line over 511 characters arrives in pieces, each taken as a command
    // of its own.
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = '\0';
        unsigned x = 0, y = 0;
        int handled = 1;
        // Both numbers must be read; "move 5" gives 1 and falls through to the unknown command.
        if (sscanf(line, "move %u %u", &x, &y) == 2) {
            move_to(x, y);
        } else if (sscanf(line, "extent %u %u", &x, &y) == 2 && x > 0 && y > 0) {
            // Sends nothing itself; the new box counts from the next move. Zero sizes are refused
            // above, since positions are scaled by it.
            width = x;
            height = y;
        } else if (strcmp(line, "press") == 0) {
            button(WL_POINTER_BUTTON_STATE_PRESSED);
        } else if (strcmp(line, "release") == 0) {
            button(WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (strcmp(line, "click") == 0) {
            button(WL_POINTER_BUTTON_STATE_PRESSED);
            button(WL_POINTER_BUTTON_STATE_RELEASED);
#ifdef HAVE_FAKE_INPUT
        } else if (fake && strncmp(line, "key ", 4) == 0) {
            handled = key(line + 4);
        } else if (fake && strncmp(line, "type ", 5) == 0) {
            handled = type(line + 5);
#endif
        } else {
            handled = 0;
        }
        // A refused command still gets exactly one line in answer, and the loop goes on.
        if (!handled) {
            printf("unknown command\n");
            continue;
        }
        // Sends what the command queued and returns once the compositor has processed it, which is
        // what "ok" promises. It is negative when the connection is lost.
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "compositor_input: the compositor went away\n");
            return 1;
        }
        printf("ok\n");
    }
    // Null when fake input was used.
    if (pointer)
        zwlr_virtual_pointer_v1_destroy(pointer);
    // Disconnecting does not flush, so this delivers the destroy request first.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
