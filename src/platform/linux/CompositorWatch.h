// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

struct xcb_connection_t;

// Whether a compositing manager runs on the X screen: the owner of _NET_WM_CM_S<screen>,
// followed through XFixes selection events as managers come and go.
class CompositorWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // `root` is the root window of the screen to watch.
    explicit CompositorWatch(std::uint32_t root, QObject *parent = nullptr);
    ~CompositorWatch() override;

    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void activeChanged();

private:
    bool queryOwner() const;

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_selection = 0;
    std::uint8_t m_firstEvent = 0;
    bool m_following = false;
    bool m_active = false;
};
