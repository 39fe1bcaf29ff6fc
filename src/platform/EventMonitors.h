// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <Qt>
#include <functional>
#include <optional>

// A key press sent to this application.
struct KeyPress {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
};

// Pointer and keyboard events of the whole desktop. A monitor may be refused (no token).
class EventMonitors
{
public:
    using Token = int;
    virtual ~EventMonitors() = default;

    // The pointer's global position: points, origin bottom left of the primary screen, y up.
    virtual QPointF mouseLocation() const = 0;
    // Whether a mouse button is down now, anywhere: a drag may be under way. False where the
    // desktop does not say.
    virtual bool isMouseButtonDown() const { return false; }

    // Pointer moved or dragged with the left button over other applications.
    virtual std::optional<Token> addGlobalMouseMovedMonitor(std::function<void()> handler) = 0;
    // Left or right button pressed in other applications.
    virtual std::optional<Token> addGlobalMouseDownMonitor(std::function<void()> handler) = 0;
    // Pointer moved over this application's windows.
    virtual std::optional<Token> addLocalMouseMovedMonitor(std::function<void()> handler) = 0;
    // Key pressed in this application; the handler returns true to swallow the key.
    virtual std::optional<Token> addLocalKeyDownMonitor(std::function<bool(const KeyPress &)> handler) = 0;

    virtual void removeMonitor(Token token) = 0;
};
