// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataControlPasteboard.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QList>
#include <QMetaObject>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Password managers mark a secret with this type instead of a concealed type.
const QByteArray passwordManagerHint = QByteArrayLiteral("x-kde-passwordManagerHint");
// readSelection adds this name to the types once the hint's value reads as secret, and does so
// before wantsText is asked.
constexpr auto concealedType = "org.nspasteboard.ConcealedType";
// What we offer for our own text, best first: X programs read it through XWayland as well.
const QByteArray textTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"};

// Owners write the mark's value by hand: "Secret", "secret\n" and the like all count.
bool isSecretMark(const QByteArray &value) { return value.trimmed().compare("secret", Qt::CaseInsensitive) == 0; }

// The types as the X11 pasteboard names them: X owners copied over by XWayland offer their
// targets' names.
QStringList formatsOf(const QList<QByteArray> &types)
{
    // Three X names fold into one and repeats are dropped while the order is kept: UTF8_STRING,
    // text/plain;charset=utf-8, STRING becomes text/plain, text/plain;charset=utf-8.
    QStringList formats;
    for (const QByteArray &type : types) {
        const QString format = type == "UTF8_STRING" || type == "STRING" || type == "TEXT"
            ? QStringLiteral("text/plain")
            : QString::fromLatin1(type);
        if (!formats.contains(format))
            formats.append(format);
    }
    return formats;
}

bool offersText(const QStringList &formats)
{
    // Expects names already mapped by formatsOf, so an offer with only STRING counts through
    // text/plain. The match is exact: text/html alone is no text here.
    return formats.contains(QStringLiteral("text/plain")) || formats.contains(QStringLiteral("text/plain;charset=utf-8"));
}

// Reading an eventfd resets its counter to zero, so the next read fails and ends the loop. The
// descriptor must be non-blocking, or that second read would hang the worker.
void drain(int fd)
{
    quint64 value = 0;
    while (::read(fd, &value, sizeof value) > 0) {
    }
}

} // namespace

// Owns the connection and all its objects. bind runs on the creating thread before the worker
// thread starts; from then on the Wayland fields belong to run and the tasks it executes, and
// other threads come in only through post.
struct DataControlPasteboard::Worker {
    wl_display *display = nullptr;
    wl_seat *seat = nullptr;
    zwlr_data_control_manager_v1 *manager = nullptr;
    zwlr_data_control_device_v1 *device = nullptr;
    // Each key is a proxy we own: whoever erases an entry also destroys the offer.
    std::map<zwlr_data_control_offer_v1 *, QList<QByteArray>> offers; // announced, with their types
    // Points at a key of offers, or is null when the clipboard is empty; it is not owned
    // separately.
    zwlr_data_control_offer_v1 *selection = nullptr;
    zwlr_data_control_source_v1 *source = nullptr; // our own selection, while it lasts
    QByteArray ownText;
    int ownPending = 0; // our own selection changes whose event has not come back yet
    std::atomic<qint64> *changeCount = nullptr; // set once the first selection has been seen
    std::function<void()> changed;               // called here after each change counted
    bool deviceGone = false;

    // An eventfd that post writes to, so that a poll in run returns and picks up the tasks.
    int wakeFd = -1;
    // Written once by the destructor and never drained: it stays readable, so every later poll in
    // run, receive or the send handler returns at once.
    int stopFd = -1;
    // Guards tasks and alive only. It is not recursive and the tasks lock it themselves, so it
    // must not be held while one runs.
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool alive = true; // under the mutex
    std::thread thread;

    ~Worker();
    bool bind();
    void run();
    void post(std::function<void()> task);
    std::optional<QByteArray> receive(const QByteArray &type, qsizetype maximumBytes);
    Content readSelection(qsizetype maximumTextBytes, const WantsText &wantsText);
    void setSelection(const std::optional<QByteArray> &text);

    static const wl_registry_listener registryListener;
    static const zwlr_data_control_device_v1_listener deviceListener;
    static const zwlr_data_control_offer_v1_listener offerListener;
    static const zwlr_data_control_source_v1_listener sourceListener;
};

const wl_registry_listener DataControlPasteboard::Worker::registryListener = {
    [](void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
        auto *self = static_cast<Worker *>(data);
        // The first seat announced is the one followed; further seats are ignored.
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat)
            self->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && !self->manager)
            self->manager = static_cast<zwlr_data_control_manager_v1 *>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    },
    [](void *, wl_registry *, uint32_t) {},
};

const zwlr_data_control_offer_v1_listener DataControlPasteboard::Worker::offerListener = {
    [](void *data, zwlr_data_control_offer_v1 *offer, const char *type) {
        static_cast<Worker *>(data)->offers[offer].append(QByteArray(type));
    },
};

const zwlr_data_control_device_v1_listener DataControlPasteboard::Worker::deviceListener = {
    // data_offer: the types follow, then the selection event that names it
    [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
        auto *self = static_cast<Worker *>(data);
        // Creates the entry even if no type follows, so that an offer without types is still found
        // and destroyed later.
        self->offers[offer];
        zwlr_data_control_offer_v1_add_listener(offer, &offerListener, self);
    },
    // selection
    [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
        auto *self = static_cast<Worker *>(data);
        // A new selection makes every other offer obsolete. With a null offer, meaning an empty
        // clipboard, nothing matches and all of them go.
        for (auto it = self->offers.begin(); it != self->offers.end();) {
            if (it->first == offer) {
                ++it;
                continue;
            }
            zwlr_data_control_offer_v1_destroy(it->first);
            it = self->offers.erase(it);
        }
        self->selection = offer;
        // Our own changes were counted when they were made.
        if (self->ownPending > 0)
            --self->ownPending;
        else if (self->changeCount) {
            ++*self->changeCount;
            if (self->changed)
                self->changed();
        }
    },
    // finished: the device is no longer valid
    [](void *data, zwlr_data_control_device_v1 *) { static_cast<Worker *>(data)->deviceGone = true; },
    // primary_selection (version 2 only; we bind 1): the mouse selection is not the pasteboard
    [](void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer) {
        auto *self = static_cast<Worker *>(data);
        if (offer && offer != self->selection) {
            // Leaves the map before it is destroyed, so the selection handler and the destructor
            // cannot destroy it a second time.
            self->offers.erase(offer);
            zwlr_data_control_offer_v1_destroy(offer);
        }
    },
};

const zwlr_data_control_source_v1_listener DataControlPasteboard::Worker::sourceListener = {
    // send: another program pastes our text
    [](void *data, zwlr_data_control_source_v1 *, const char *, int32_t fd) {
        auto *self = static_cast<Worker *>(data);
        // Runs on the worker thread, so a slow reader delays the queued tasks; the time limit and
        // the stop descriptor bound that delay.
        const QByteArray text = self->ownText;
        qsizetype written = 0;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(silenceTimeoutMs);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        while (written < text.size() && Clock::now() < end) {
            pollfd fds[] = {{fd, POLLOUT, 0}, {self->stopFd, POLLIN, 0}};
            if (::poll(fds, 2, silenceTimeoutMs) <= 0 || fds[1].revents || !(fds[0].revents & POLLOUT))
                break;
            // A pipe may take only part of the text; written marks where the next round goes on.
            const ssize_t n = ::write(fd, text.constData() + written, std::size_t(text.size() - written));
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            if (n > 0)
                written += n;
        }
        ::close(fd);
    },
    // cancelled: another owner took the selection
    [](void *data, zwlr_data_control_source_v1 *source) {
        auto *self = static_cast<Worker *>(data);
        zwlr_data_control_source_v1_destroy(source);
        // Once source is null, readSelection stops answering from ownText and asks the new owner's
        // offer instead.
        if (self->source == source) {
            self->source = nullptr;
            self->ownText.clear();
        }
    },
};

DataControlPasteboard::Worker::~Worker()
{
    // The thread must have ended before anything below is destroyed, since it uses the display and
    // both descriptors. It is not joinable when bind failed and it never started.
    if (thread.joinable()) {
        const quint64 one = 1;
        if (::write(stopFd, &one, sizeof one) < 0) {
            // The thread still ends: the stop descriptor is closed below only after it joined.
        }
        thread.join();
    }
    // Objects go before the connection they live on, and the flush sends their destroy requests
    // before the disconnect. The null checks cover a bind that stopped halfway.
    if (display) {
        for (const auto &[offer, types] : offers)
            zwlr_data_control_offer_v1_destroy(offer);
        if (source)
            zwlr_data_control_source_v1_destroy(source);
        if (device)
            zwlr_data_control_device_v1_destroy(device);
        if (manager)
            zwlr_data_control_manager_v1_destroy(manager);
        if (seat)
            wl_seat_destroy(seat);
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
    if (wakeFd >= 0)
        ::close(wakeFd);
    if (stopFd >= 0)
        ::close(stopFd);
}

// Two round trips: the first collects the seat and the manager from the registry, the second
// brings the current selection. On false the destructor releases whatever was made up to then.
bool DataControlPasteboard::Worker::bind()
{
    display = wl_display_connect(nullptr);
    if (!display)
        return false;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    if (!seat || !manager)
        return false;
    device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, this);
    // The selection at start-up is no change.
    if (wl_display_roundtrip(display) < 0)
        return false;
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wakeFd >= 0 && stopFd >= 0;
}

void DataControlPasteboard::Worker::post(std::function<void()> task)
{
    {
        // run clears alive under this same lock, so a task is either queued in time for its last
        // sweep or run here on the caller's thread; none is lost.
        std::lock_guard lock(mutex);
        if (alive) {
            tasks.push_back(std::move(task));
            const quint64 one = 1;
            if (::write(wakeFd, &one, sizeof one) < 0) {
                // Only a full counter fails, and that wakes the thread as well.
            }
            return;
        }
    }
    task(); // the connection is gone: the task finds nothing to do
}

// Each round reads and dispatches Wayland events first and runs the queued tasks after, so a task
// sees the newest selection received. No events are dispatched while a task runs, so the offer it
// reads from cannot be destroyed under it.
void DataControlPasteboard::Worker::run()
{
    const int displayFd = wl_display_get_fd(display);
    for (;;) {
        // A read can be prepared only when no events wait in the queue; those left over are
        // dispatched first. Each successful prepare must then be matched by exactly one read or
        // cancel below.
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        pollfd fds[] = {{displayFd, POLLIN, 0}, {wakeFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            wl_display_cancel_read(display);
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(display) < 0)
                break;
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0 || fds[2].revents || deviceGone)
            break;
        if (fds[1].revents) {
            drain(wakeFd);
            std::deque<std::function<void()>> due;
            {
                // The tasks are taken out under the lock and run without it, because readSelection
                // and setSelection lock it again.
                std::lock_guard lock(mutex);
                due.swap(tasks);
            }
            for (const auto &task : due)
                task();
        }
    }
    // Tasks still queued at the end run too: with alive false a read yields empty content and
    // still reports it, and a change of the selection does nothing.
    std::deque<std::function<void()>> left;
    {
        std::lock_guard lock(mutex);
        alive = false;
        left.swap(tasks);
    }
    selection = nullptr;
    for (const auto &task : left)
        task();
}

// The owner writes into a pipe of ours; each wait for more ends after the silence limit, the
// whole read by its deadline, and every wait as soon as we stop.
std::optional<QByteArray> DataControlPasteboard::Worker::receive(const QByteArray &type, qsizetype maximumBytes)
{
    int pipe[2];
    if (!selection || ::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) < 0)
        return std::nullopt;
    // The request carries its own duplicate of the write end. Ours is closed right after the
    // flush, or the pipe would never report its end when the owner closes.
    zwlr_data_control_offer_v1_receive(selection, type.constData(), pipe[1]);
    wl_display_flush(display);
    ::close(pipe[1]);
    QByteArray value;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(readTimeoutMs);
    bool complete = false;
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd fds[] = {{pipe[0], POLLIN, 0}, {stopFd, POLLIN, 0}};
        // The shorter limit wins: with 2000 ms left of the whole read, the wait is 2000 ms and not
        // 5000.
        if (::poll(fds, 2, int(std::min<qint64>(left, silenceTimeoutMs))) <= 0 || fds[1].revents)
            break;
        char buffer[16384];
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        // Only the end of the pipe makes the value complete; a timeout, a stop or an error gives
        // nullopt and not a partial text.
        if (n == 0) {
            complete = true;
            break;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            break;
        }
        // Too long a value is refused, not cut: with a limit of 4096, 4096 bytes pass and 4097
        // give nullopt.
        if (value.size() + n > maximumBytes)
            break;
        value.append(buffer, n);
    }
    ::close(pipe[0]);
    return complete ? std::optional<QByteArray>(value) : std::nullopt;
}

Pasteboard::Content DataControlPasteboard::Worker::readSelection(qsizetype maximumTextBytes,
                                                                const WantsText &wantsText)
{
    {
        std::lock_guard lock(mutex);
        if (!alive)
            return {};
    }
    // Our own text is answered from memory: asking ourselves through the pipe would wait on
    // this very thread.
    if (source) {
        // The types go through formatsOf as a foreign offer's would, so the five names come out as
        // two.
        QList<QByteArray> types(std::begin(textTypes), std::end(textTypes));
        Content content{formatsOf(types), std::nullopt};
        if (wantsText(content.types) && ownText.size() <= maximumTextBytes)
            content.text = QString::fromUtf8(ownText);
        return content;
    }
    const auto offer = offers.find(selection);
    if (!selection || offer == offers.end())
        return {};
    const QList<QByteArray> types = offer->second;
    Content content{formatsOf(types), std::nullopt};
    // The hint is read before wantsText is called, so the caller can turn down a secret before its
    // text is ever requested.
    if (types.contains(passwordManagerHint)) {
        const std::optional<QByteArray> hint = receive(passwordManagerHint, 4096);
        if (hint && isSecretMark(*hint))
            content.types.append(QLatin1String(concealedType));
    }
    // wantsText is called on the worker thread, not on the thread that asked for the read.
    if (!offersText(content.types) || !wantsText(content.types))
        return content;
    // Takes the best type the owner offers and tries only that one: if the read fails, text stays
    // unset and no lesser type is asked for.
    for (const QByteArray &type : textTypes) {
        if (!types.contains(type))
            continue;
        if (std::optional<QByteArray> bytes = receive(type, maximumTextBytes)) {
            // Some X owners count a closing NUL as part of the text; one is removed.
            if (bytes->endsWith('\0'))
                bytes->chop(1);
            // STRING is Latin-1 by the X conventions, and TEXT is read the same way; the other
            // types are decoded as UTF-8.
            const bool latin1 = type == "STRING" || type == "TEXT";
            content.text = latin1 ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes);
        }
        break;
    }
    return content;
}

void DataControlPasteboard::Worker::setSelection(const std::optional<QByteArray> &text)
{
    {
        std::lock_guard lock(mutex);
        if (!alive)
            return;
    }
    // The old source goes first, and ownText with it, so that source and ownText always describe
    // the same selection.
    if (source) {
        zwlr_data_control_source_v1_destroy(source);
        source = nullptr;
    }
    ownText.clear();
    if (text) {
        source = zwlr_data_control_manager_v1_create_data_source(manager);
        zwlr_data_control_source_v1_add_listener(source, &sourceListener, this);
        for (const QByteArray &type : textTypes)
            zwlr_data_control_source_v1_offer(source, type.constData());
        ownText = *text;
    }
    // A null source empties the clipboard, which is how clearContents works.
    zwlr_data_control_device_v1_set_selection(device, source);
    // setString and clearContents have already counted this change. Two quick calls leave 2 here,
    // and the next two selection events bring it back to 0 without counting.
    ++ownPending;
    wl_display_flush(display);
}

std::unique_ptr<DataControlPasteboard> DataControlPasteboard::connect()
{
    auto worker = std::make_unique<Worker>();
    if (!worker->bind())
        return nullptr;
    return std::unique_ptr<DataControlPasteboard>(new DataControlPasteboard(std::move(worker)));
}

DataControlPasteboard::DataControlPasteboard(std::unique_ptr<Worker> worker)
    : m_worker(std::move(worker))
{
    // Set after bind, which has taken in the start-up selection uncounted, and before the thread
    // starts, so the worker sees both without a lock. The thread comes last for that reason.
    m_worker->changeCount = &m_changeCount;
    m_worker->changed = [this] { reportChange(); };
    m_worker->thread = std::thread([worker = m_worker.get()] { worker->run(); });
}

// Left to the members' own destruction, m_changed and m_changeCount would go before m_worker while
// its thread may still use them. The reset joins the thread first, with this object still whole.
DataControlPasteboard::~DataControlPasteboard() { m_worker.reset(); }

bool DataControlPasteboard::setChangeHandler(Changed changed)
{
    // Stored without a lock: the queued call in reportChange reads it on this object's thread, so
    // it must be set there too.
    m_changed = std::move(changed);
    return true;
}

void DataControlPasteboard::reportChange()
{
    // Queued to this object: dropped if it is gone before the main loop gets there.
    QMetaObject::invokeMethod(
        this, [this] {
            // Works on a copy, so the handler may replace itself while it runs.
            if (Changed changed = m_changed)
                changed();
        },
        Qt::QueuedConnection);
}

void DataControlPasteboard::read(qsizetype maximumTextBytes, WantsText wantsText, Done done)
{
    Worker *worker = m_worker.get();
    // Capturing this is sound because the destructor waits for the worker thread, which runs what
    // is left in the queue before it ends.
    worker->post([this, worker, maximumTextBytes, wantsText = std::move(wantsText), done = std::move(done)] {
        Content content = worker->readSelection(maximumTextBytes, wantsText);
        // Queued to this object: dropped if it is gone before the main loop gets there.
        QMetaObject::invokeMethod(
            this, [done, content = std::move(content)] { done(content); }, Qt::QueuedConnection);
    });
}

void DataControlPasteboard::clearContents()
{
    // Counted here and not on the worker, so changeCount is already new when this returns,
    // although the compositor hears of it later.
    ++m_changeCount;
    reportChange();
    Worker *worker = m_worker.get();
    worker->post([worker] { worker->setSelection(std::nullopt); });
}

void DataControlPasteboard::setString(const QString &text)
{
    // Counted at once, as in clearContents; the worker then offers the UTF-8 bytes made here.
    ++m_changeCount;
    reportChange();
    Worker *worker = m_worker.get();
    worker->post([worker, bytes = text.toUtf8()] { worker->setSelection(bytes); });
}
