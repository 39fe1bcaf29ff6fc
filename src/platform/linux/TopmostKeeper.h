// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

class QWindow;
struct xcb_connection_t;

// Keeps an override-redirect window above every other top-level window: nobody else does, so
// a window mapped or raised later would cover it. Watches the root's substructure and, when
// another window is mapped or restacked, raises ours again if a window of another program now
// shows above it (other programs' override-redirect popups excepted). Restacking never moves
// the keyboard focus.
class TopmostKeeper : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit TopmostKeeper(QWindow *window, std::uint32_t root);
    ~TopmostKeeper() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // Raises the window if a window of another program shows above it; true when it did.
    bool ensureOnTop();

private:
    void scheduleCheck();

    QWindow *m_window;
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    bool m_checkPending = false;
};
