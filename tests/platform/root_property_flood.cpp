// SPDX-License-Identifier: GPL-3.0-or-later
// Rewrites a property of the root window over and over, as a hostile or broken client would.
// Usage: root_property_flood NAME TYPE VALUES TIMES [LAST...]
//   NAME    the property (_NET_WORKAREA, _NET_SUPPORTED)
//   TYPE    CARDINAL or ATOM
//   VALUES  how many 32-bit values each write holds
//   TIMES   how many writes
//   LAST    the values of one final write (a work area: x y width height)
// Prints "done" once the server has taken every write.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : XCB_NONE;
    std::free(r);
    return atom;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5)
        return 2;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t property = intern(c, argv[1]);
    const xcb_atom_t type = std::strcmp(argv[2], "ATOM") == 0 ? XCB_ATOM_ATOM : XCB_ATOM_CARDINAL;
    const int values = std::atoi(argv[3]);
    const int times = std::atoi(argv[4]);
    std::vector<uint32_t> data(size_t(values > 0 ? values : 1));
    for (int t = 0; t < times; ++t) {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint32_t(type == XCB_ATOM_ATOM ? 1 + (i + size_t(t)) % 60 : (i + size_t(t)) % 2000);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, property, type, 32, uint32_t(data.size()), data.data());
    }
    if (argc > 5) {
        std::vector<uint32_t> last;
        for (int i = 5; i < argc; ++i)
            last.push_back(uint32_t(std::strtoul(argv[i], nullptr, 10)));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, property, type, 32, uint32_t(last.size()), last.data());
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::puts("done");
    std::fflush(stdout);
    xcb_disconnect(c);
    return 0;
}
