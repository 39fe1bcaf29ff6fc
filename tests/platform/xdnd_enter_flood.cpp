// SPDX-License-Identifier: GPL-3.0-or-later
// A drag source that enters a window over and over with a long list of types, as a hostile or
// broken client would. Usage: xdnd_enter_flood WINDOW TYPES ROUNDS
// Each round is an XdndEnter that points at a TYPES long XdndTypeList (text/uri-list among
// them) and an XdndLeave. Prints "done" once the server has taken every message.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : XCB_NONE;
    std::free(r);
    return atom;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4)
        return 2;
    const auto target = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const int types = std::max(1, std::atoi(argv[2]));
    const int rounds = std::atoi(argv[3]);
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t source = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, source, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (int i = 0; i < types; ++i) {
        const std::string name = "application/x-flood-" + std::to_string(i);
        cookies.push_back(xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()));
    }
    std::vector<uint32_t> atoms;
    for (const xcb_intern_atom_cookie_t &cookie : cookies) {
        auto *r = xcb_intern_atom_reply(c, cookie, nullptr);
        atoms.push_back(r ? r->atom : XCB_NONE);
        std::free(r);
    }
    atoms[size_t(types / 2)] = intern(c, "text/uri-list");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, source, intern(c, "XdndTypeList"), XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.data());
    const xcb_atom_t enter = intern(c, "XdndEnter");
    const xcb_atom_t leave = intern(c, "XdndLeave");
    for (int r = 0; r < rounds; ++r) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = target;
        e.type = enter;
        e.data.data32[0] = source;
        e.data.data32[1] = (5u << 24) | 1u; // version 5, more than three types
        xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
        e.type = leave;
        e.data.data32[1] = 0;
        xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::puts("done");
    std::fflush(stdout);
    xcb_disconnect(c);
    return 0;
}
