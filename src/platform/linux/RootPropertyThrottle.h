#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <cstdint>

struct xcb_connection_t;

// Qt's xcb plugin answers every change of the root window's _NET_WORKAREA and _NET_SUPPORTED by
// itself, on the main thread and with round trips: it reads the work area, and the supported list
// whole (1024 atoms a round trip, however long it is). A client that rewrites them in a loop held
// the main loop for seconds. This filter lets Qt see at most one change of each per pass of the
// event loop: the X server's notifications are held back, and once the pass is over one of our
// own, sent to a window of ours, has Qt read the newest value.
class RootPropertyThrottle : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Does nothing away from X11.
    explicit RootPropertyThrottle(QObject *parent = nullptr);
    ~RootPropertyThrottle() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Change {
        std::uint32_t root;
        std::uint32_t atom;
        friend bool operator==(const Change &, const Change &) = default;
    };
    void passOn();

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_mailbox = 0;
    std::uint32_t m_workArea = 0;
    std::uint32_t m_supported = 0;
    // Marks our own notifications, which Qt is to see.
    std::uint32_t m_stamp = 0;
    QList<std::uint32_t> m_roots;
    QList<Change> m_held;
    bool m_passOnQueued = false;
};
