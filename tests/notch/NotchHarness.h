// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/ControllerFixture.h"

#include <QCoreApplication>
#include <functional>
#include <memory>

// Runs what the controller queued on the event loop (its subscription deliveries).
inline void deliverQueued() { QCoreApplication::sendPostedEvents(); }

// A fixture whose controller has started and seen its first mode-set delivery;
// `setUp` shapes the screens or the preferences before start().
inline std::unique_ptr<ControllerFixture> startedFixture(const std::function<void(ControllerFixture &)> &setUp = {})
{
    auto f = std::make_unique<ControllerFixture>();
    if (setUp)
        setUp(*f);
    f->controller.start();
    deliverQueued();
    return f;
}

inline FakePanel &panelOf(ControllerFixture &f) { return *f.panelHost.last; }

inline QPointF notchCentre(const ControllerFixture &f) { return f.controller.geometry()->notchRect().center(); }

// Rests the pointer on the notch until the delayed open runs (the open animation then starts).
inline void hoverOpen(ControllerFixture &f)
{
    f.monitors.moveTo(notchCentre(f));
    f.clock.advance(NotchController::openDelay);
}

inline void settle(ControllerFixture &f) { f.clock.advance(NotchController::animationDuration); }

// A notched built-in display: 1512 × 982 with 664-point menu-bar strips beside a 32-point notch.
inline std::shared_ptr<FakeScreen> notchedScreen(QRectF frame = QRectF(0, 0, 1512, 982), double left = 664,
                                                 double right = 664, double inset = 32)
{
    auto s = std::make_shared<FakeScreen>(frame);
    s->topInset = inset;
    const double top = frame.y() + frame.height() - inset;
    s->left = QRectF(frame.x(), top, left, inset);
    s->right = QRectF(frame.x() + frame.width() - right, top, right, inset);
    return s;
}

inline void useOnlyScreen(ControllerFixture &f, std::shared_ptr<const Screen> screen)
{
    f.screens.list = {screen};
    f.screens.main = screen;
}

// Timers the controller itself has pending: the clock's, less the polling timers of music and clipboard.
inline int controllerTimers(const ControllerFixture &f)
{
    return f.clock.pendingTimers() - (f.music.isPolling() ? 1 : 0) - (f.clipboard.isPollScheduled() ? 1 : 0);
}
