// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/EventMonitors.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QWindow>
#include <cstdint>
#include <vector>
#include <map>

class QTimer;
class QWindow;
struct xcb_connection_t;
struct xcb_focus_in_event_t; // also the focus-out event

// Pointer and keyboard monitors on X11. Global events are XInput2 raw events read from Qt's own
// xcb connection; local ones come from an application-wide event filter. Where global events do
// not reach us from everywhere (no XInput2, XWayland), this application's own pointer events,
// leaving included, keep mouseLocation() and the local moved monitor up to date, and our windows
// losing the keyboard focus stands in for clicks in native Wayland windows. On Qt's Wayland
// plugin only the local monitors and that stand-in for clicks exist.
class LinuxEventMonitors : public QObject, public EventMonitors, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    enum class GlobalEvents {
        automatic, // raw events where the server offers them
        off,       // only this application's own events (as without XInput2)
        xwayland,  // as under XWayland, whatever the server is
    };

    explicit LinuxEventMonitors(GlobalEvents globalEvents = GlobalEvents::automatic, QObject *parent = nullptr);
    ~LinuxEventMonitors() override;

    QPointF mouseLocation() const override;
    bool isMouseButtonDown() const override;
    std::optional<Token> addGlobalMouseMovedMonitor(std::function<void()> handler) override;
    std::optional<Token> addGlobalMouseDownMonitor(std::function<void()> handler) override;
    std::optional<Token> addLocalMouseMovedMonitor(std::function<void()> handler) override;
    std::optional<Token> addLocalKeyDownMonitor(std::function<bool(const KeyPress &)> handler) override;
    void removeMonitor(Token token) override;

    // True when pointer events arrive from the whole desktop, not only over our own windows.
    bool seesWholeDesktop() const { return m_globalAvailable && !m_xwayland; }

    // Our tray icon may be drawn by a panel's tray host, which tells of a click on it only after
    // the press: while on, a press on a panel (a dock window) waits a moment for that word.
    void setHoldsPanelPresses(bool on) { m_holdsPanelPresses = on; }
    // The tray host said our icon was clicked: the presses held on panels were on it, and so is
    // one read soon after.
    void claimHeldPresses();
    bool hasHeldPresses() const { return m_heldPresses > 0; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A pointer position in Qt's coordinates, and the size of one device pixel there.
    struct Location {
        QPointF position;
        qreal pixel = 1;
    };
    struct PendingPress {
        std::uint32_t time = 0;
        std::uint32_t button = 0;
        bool ownWindow = false;
        bool onPanel = false;
    };
    enum class Target { other, own, panel };
    struct Pointer {
        Location location;
        std::uint32_t child = 0; // the root's child under the pointer
    };

    bool ensureSelected();
    void deselect();
    void claimPress(std::uint32_t time, std::uint32_t button);
    void scheduleDispatch();
    void dispatch();
    void focusLeft(const xcb_focus_in_event_t &event);
    void focusWindowChanged(QWindow *focus);
    bool focusIsOurs() const;
    bool isOwnWindow(std::uint32_t id) const;
    std::optional<Pointer> queryPointer() const;
    Target targetUnderPointer(const Pointer &pointer) const;
    std::uint32_t clientOf(std::uint32_t frame) const;
    bool isPanel(std::uint32_t window) const;
    void releaseHeldPresses();
    void windowPointerEvent(QWindow *window, QPointF globalPosition);
    void windowPointerLeft(QWindow *window);
    Location outsideOf(QWindow *window, const Location &last) const;
    void notifyLocalMoved();
    void updateApplicationFilter();

    GlobalEvents m_mode;
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_xinputOpcode = 0;
    std::uint32_t m_wmState = 0; // the WM_STATE atom: a window manager puts it on the clients it frames
    std::uint32_t m_windowType = 0;
    std::uint32_t m_dockType = 0;
    bool m_holdsPanelPresses = false;
    bool m_globalAvailable = false;
    bool m_xwayland = false;
    bool m_wayland = false; // Qt's Wayland plugin: no X connection at all
    bool m_hadFocus = false; // one of our windows had the keyboard focus
    QPointer<QWindow> m_focusWindow;
    bool m_selected = false;
    bool m_applicationFilter = false;

    Token m_next = 0;
    std::map<Token, std::function<void()>> m_globalMoved;
    std::map<Token, std::function<void()>> m_globalDown;
    std::map<Token, std::function<void()>> m_localMoved;
    std::map<Token, std::function<bool(const KeyPress &)>> m_localKey;

    mutable std::optional<Location> m_location; // valid until the next raw event
    // XWayland: the window the pointer last left, and where it was taken to go.
    struct Left {
        QRectF area;
        Location location;
    };
    std::optional<Left> m_left;
    bool m_dispatchPending = false;
    bool m_motionPending = false;
    bool m_focusLossPending = false; // XWayland: one of our windows lost the keyboard focus
    bool m_pointerOnOwnWindow = false; // the last crossing event was an enter into one of ours
    bool m_positionSeen = false;       // XWayland: a real event told where the pointer is
    std::vector<PendingPress> m_pendingPresses; // left and right presses not yet dispatched
    int m_heldPresses = 0;                      // presses on panels waiting for the tray host's word
    QTimer *m_holdTimer = nullptr;
    QElapsedTimer m_lastClaim; // since the tray host last said our icon was clicked
};
