// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdint>

struct xcb_connection_t;

// Bounds what other X clients can make Qt's xcb plugin do on the main thread, where each of its
// own answers costs round trips:
// - each change of the root's _NET_WORKAREA and _NET_SUPPORTED, which Qt reads again (the
//   supported list whole, 1024 atoms a round trip);
// - each XdndEnter, for which Qt reads the source's XdndTypeList.
// A client repeating them in a loop held the main loop for seconds. The filter holds them back
// and, once the pass over what Qt has read is done, sends Qt one notification of its own per
// changed property, and the drag messages it still needs, in order, to a window of ours (Qt goes
// by the window the message names, and no other client hears it). An enter followed by its
// leave reaches Qt not at all: an enter that ends what is held waits a moment for its leave,
// since a busy machine splits a pair across passes as often as not.
class X11EventThrottle : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Does nothing away from X11.
    explicit X11EventThrottle(QObject *parent = nullptr);
    ~X11EventThrottle() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    // How long an enter at the end of what is held waits for its leave: a drag's start is later
    // by no more than this.
    static constexpr qint64 enterWaitMs = 20;

    struct Change {
        std::uint32_t root;
        std::uint32_t atom;
        friend bool operator==(const Change &, const Change &) = default;
    };
    // One client message, as it came.
    struct Message {
        std::uint32_t window;
        std::uint32_t type;
        std::uint32_t data[5];
        friend bool operator==(const Message &, const Message &) = default;
    };
    bool holdProperty(const void *event);
    bool holdDrag(const void *event);
    void queuePassOn();
    void passOn();

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_mailbox = 0;
    std::uint32_t m_workArea = 0;
    std::uint32_t m_supported = 0;
    std::uint32_t m_enter = 0;
    std::uint32_t m_position = 0;
    std::uint32_t m_leave = 0;
    std::uint32_t m_drop = 0;
    // Marks our own property notifications, which Qt is to see.
    std::uint32_t m_stamp = 0;
    QList<std::uint32_t> m_roots;
    QList<Change> m_heldChanges;
    // Drag messages held in this pass, and those sent on but not back yet: until they are back,
    // every later one is held behind them, so that Qt sees them in the order they came.
    QList<Message> m_heldMessages;
    QList<Message> m_sentMessages;
    bool m_passOnQueued = false;
    // Since the enter that ends the held messages came, and the wait for its leave.
    QElapsedTimer m_lastEnter;
    QTimer m_enterWait;
};
