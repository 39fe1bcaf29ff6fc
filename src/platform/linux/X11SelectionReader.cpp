// SPDX-License-Identifier: GPL-3.0-or-later
#include "X11SelectionReader.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// xcb replies are allocated with malloc, so they must be released with free and not delete.
template<typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template<typename T> Reply<T> reply(T *r)
{
    return Reply<T>(r, &std::free);
}

bool isSelectionNotify(const xcb_generic_event_t *event)
{
    // Clears the bit that marks events sent by a client. Selection answers come from the owner
    // through SendEvent and carry it, so a plain comparison would miss them.
    return (event->response_type & ~0x80) == XCB_SELECTION_NOTIFY;
}

} // namespace

// The total limit starts running here, not at the first request, so it covers everything done with
// this reader.
X11SelectionReader::X11SelectionReader(std::chrono::milliseconds silence, std::chrono::milliseconds total, int cancelFd)
    : m_silence(silence)
    , m_end(Clock::now() + total)
    , m_cancelFd(cancelFd)
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() returns an object even on failure, so the error has to be asked for. m_window
    // then stays 0, which the public methods test, and the destructor can still disconnect.
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps to the screen the display name selects: number 0 takes no step, number 1 takes one.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    m_window = xcb_generate_id(m_connection);
    // Property events drive the incremental transfer in value(); without this mask its wait would
    // run into the time limit.
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    m_clipboard = intern("CLIPBOARD");
    m_property = intern("PELLORI_SELECTION");
    m_incr = intern("INCR");
}

X11SelectionReader::~X11SelectionReader()
{
    xcb_disconnect(m_connection);
}

quint32 X11SelectionReader::intern(const QByteArray &name)
{
    auto r = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, quint16(name.size()), name.constData()), nullptr));
    return r ? r->atom : XCB_NONE;
}

// Returns the first event that matches, which the caller must free, or null on timeout,
// cancellation or a broken connection. Events that do not match are freed and lost. The deadline
// is fixed on entry: with 500 ms of silence allowed but 200 ms left in total, the wait lasts 200
// ms.
xcb_generic_event_t *X11SelectionReader::waitFor(Match match)
{
    const int fd = xcb_get_file_descriptor(m_connection);
    const Clock::time_point deadline = std::min(Clock::now() + m_silence, m_end);
    for (;;) {
        // The queue is emptied before polling, because xcb may already have read events from the
        // socket while fetching a reply, and poll() would not report those.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if (match(event, *this))
                return event;
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection))
            return nullptr;
        // Rounded up, so that a remaining 0.3 ms becomes 1 ms and the wait does not end early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return nullptr;
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_cancelFd, POLLIN, 0}};
        // With a negative m_cancelFd just the first entry is polled, and the second one's revents
        // keeps its initial 0.
        if (::poll(fds, m_cancelFd >= 0 ? 2 : 1, int(left.count())) > 0 && (fds[1].revents & POLLIN))
            return nullptr;
    }
}

bool X11SelectionReader::convert(quint32 target)
{
    // Match is a plain function pointer that cannot capture, so the target reaches it through this
    // member. Comparing it also discards a late answer to an earlier request for a different
    // target.
    m_target = target;
    // Removes any leftover value, so that what is read later belongs to this request.
    xcb_delete_property(m_connection, m_window, m_property);
    xcb_convert_selection(m_connection, m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    xcb_generic_event_t *event = waitFor([](const xcb_generic_event_t *e, const X11SelectionReader &self) {
        if (!isSelectionNotify(e))
            return false;
        const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(e);
        return notify->requestor == self.m_window && notify->selection == self.m_clipboard
            && notify->target == self.m_target;
    });
    if (!event)
        return false;
    // An owner that refuses the conversion still answers, with no property named.
    const bool answered = reinterpret_cast<xcb_selection_notify_event_t *>(event)->property != XCB_NONE;
    std::free(event);
    return answered;
}

std::optional<QList<QByteArray>> X11SelectionReader::targets()
{
    if (!m_window || !m_clipboard)
        return std::nullopt;
    // No owner: nothing to ask, and nothing to wait for.
    auto owner = reply(xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard),
                                                     nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return std::nullopt;
    const std::optional<QByteArray> list = value("TARGETS", qsizetype{64} * 1024);
    if (!list)
        return std::nullopt;
    const auto *atoms = reinterpret_cast<const xcb_atom_t *>(list->constData());
    const qsizetype count = list->size() / qsizetype(sizeof(xcb_atom_t));
    // One round trip for all the names.
    QList<xcb_get_atom_name_cookie_t> cookies;
    for (qsizetype i = 0; i < count; ++i)
        cookies.append(xcb_get_atom_name(m_connection, atoms[i]));
    QList<QByteArray> names;
    for (const xcb_get_atom_name_cookie_t &cookie : cookies) {
        auto name = reply(xcb_get_atom_name_reply(m_connection, cookie, nullptr));
        if (name)
            names.append(QByteArray(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get())));
    }
    return names;
}

std::optional<QByteArray> X11SelectionReader::value(const QByteArray &target, qsizetype maximumBytes)
{
    if (!m_window || !m_clipboard)
        return std::nullopt;
    const quint32 targetAtom = intern(target);
    if (targetAtom == XCB_NONE || !convert(targetAtom))
        return std::nullopt;

    // Asking for zero length without deleting reveals the type and, in bytes_after, the size,
    // while the data stays in place.
    auto head = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!head)
        return std::nullopt;
    // The protocol counts length in four-byte units, hence the rounding up: 10 bytes ask for 3
    // units. The property is deleted by the same request once it has been read to its end.
    const auto takeProperty = [this](quint32 length) {
        return reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, (length + 3) / 4),
            nullptr));
    };

    if (head->type != m_incr) {
        if (qsizetype(head->bytes_after) > maximumBytes) {
            xcb_delete_property(m_connection, m_window, m_property);
            xcb_flush(m_connection);
            return std::nullopt;
        }
        auto whole = takeProperty(head->bytes_after);
        if (!whole)
            return std::nullopt;
        return QByteArray(static_cast<const char *>(xcb_get_property_value(whole.get())),
                          xcb_get_property_value_length(whole.get()));
    }

    // An incremental transfer: deleting the property asks for each next piece; an empty piece ends it.
    auto announce = takeProperty(head->bytes_after);
    if (!announce)
        return std::nullopt;
    if (xcb_get_property_value_length(announce.get()) >= 4
        && qsizetype(*static_cast<const quint32 *>(xcb_get_property_value(announce.get()))) > maximumBytes)
        return std::nullopt;
    xcb_flush(m_connection);
    QByteArray bytes;
    // Past the limit the rest is still taken and dropped: an owner whose transfer is cut off
    // may treat that as an error and give up its selection, losing the user's copy.
    bool tooLong = false;
    // Each piece gets a fresh silence limit from waitFor(), while the total limit keeps running.
    for (;;) {
        xcb_generic_event_t *event = waitFor([](const xcb_generic_event_t *e, const X11SelectionReader &self) {
            if ((e->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
                return false;
            // Deleting the property raises a notification too; the state test keeps it from being
            // taken for a new piece.
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(e);
            return notify->window == self.m_window && notify->atom == self.m_property
                && notify->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!event)
            return std::nullopt;
        std::free(event);
        auto piece = reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
            nullptr));
        xcb_flush(m_connection);
        if (!piece)
            return std::nullopt;
        const int length = xcb_get_property_value_length(piece.get());
        if (length == 0)
            return tooLong ? std::nullopt : std::optional(bytes);
        // The flag must stay set once raised. With a limit of 100, pieces of 60 and 50 exceed it
        // and clear the buffer; a following piece of 10 would fit the empty buffer and pass as the
        // whole value.
        tooLong = tooLong || bytes.size() + length > maximumBytes;
        if (tooLong)
            bytes.clear();
        else
            bytes.append(static_cast<const char *>(xcb_get_property_value(piece.get())), length);
    }
}
