// SPDX-License-Identifier: GPL-3.0-or-later
#include "XwaylandDetection.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Gathers an X server's answers and judges from them whether it is Xwayland.
// `XServerReplies::query` does the talking: it fills a plain value through the helpers here, each
// waiting for its reply and giving an empty or false result when none comes. `isXwayland` then
// works on that value alone, without a connection, so the same replies give the same verdict. xcb
// hands replies over as malloc'ed blocks, which is why they are held in a pointer that calls
// `free`.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// `length` counts the characters of `name` without the terminator, as in "RANDR" with 5. An error
// leaves the reply null and so counts as absent.
bool hasExtension(xcb_connection_t *connection, const char *name, std::uint16_t length)
{
    Reply<xcb_query_extension_reply_t> reply(
        xcb_query_extension_reply(connection, xcb_query_extension(connection, length, name), nullptr));
    return reply && reply->present;
}

QList<QByteArray> queryOutputNames(xcb_connection_t *connection, xcb_window_t root)
{
    QList<QByteArray> names;
    if (!hasExtension(connection, "RANDR", 5))
        return names;
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
        connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
    if (!resources)
        return names;
    // Points into the `resources` block, so that reply has to outlive the loop that sends the
    // requests.
    const xcb_randr_output_t *outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    // Send every request before reading the first reply: one round trip for all outputs.
    std::vector<xcb_randr_get_output_info_cookie_t> cookies;
    cookies.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp));
    for (const auto cookie : cookies) {
        // Each cookie is redeemed once, in sending order. An output whose query fails is skipped
        // and the others are still kept.
        Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(connection, cookie, nullptr));
        if (info)
            names.append(QByteArray(reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info.get())),
                                    xcb_randr_get_output_info_name_length(info.get())));
    }
    return names;
}

QList<QByteArray> queryInputDeviceNames(xcb_connection_t *connection)
{
    QList<QByteArray> names;
    // This reply is cached by the connection and belongs to it, so it stays a raw pointer and must
    // not be freed.
    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(connection, &xcb_input_id);
    if (!xinput || !xinput->present)
        return names;
    Reply<xcb_input_xi_query_device_reply_t> reply(xcb_input_xi_query_device_reply(
        connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply)
        return names;
    // The names are not null-terminated, hence the explicit length.
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem; xcb_input_xi_device_info_next(&it))
        names.append(QByteArray(xcb_input_xi_device_info_name(it.data), xcb_input_xi_device_info_name_length(it.data)));
    return names;
}

} // namespace

XServerReplies XServerReplies::query(xcb_connection_t *connection, unsigned root)
{
    XServerReplies replies;
    if (!connection)
        return replies;
    replies.xwaylandExtension = hasExtension(connection, "XWAYLAND", 8);
    // A root of 0 skips only the outputs; the other replies need no window.
    if (root)
        replies.outputNames = queryOutputNames(connection, root);
    replies.inputDeviceNames = queryInputDeviceNames(connection);
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (setup)
        replies.vendor = QByteArray(xcb_setup_vendor(setup), xcb_setup_vendor_length(setup));
    return replies;
}

bool isXwayland(const XServerReplies &replies)
{
    if (replies.xwaylandExtension)
        return true;
    // A single match is enough, so an output list of "DP-1" and "XWAYLAND0" gives true.
    for (const QByteArray &name : replies.outputNames) {
        if (name.startsWith("XWAYLAND"))
            return true;
    }
    for (const QByteArray &name : replies.inputDeviceNames) {
        if (name.startsWith("xwayland-"))
            return true;
    }
    // Upstream and Debian report "The X.Org Foundation" like Xorg; some builds name themselves.
    return replies.vendor.toLower().contains("xwayland");
}
