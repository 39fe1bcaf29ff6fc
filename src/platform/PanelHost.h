// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <memory>

// The shared objects the panel's views are given, in the order the views receive them.
struct ViewObjects {
    QObject *store = nullptr;      // TodoStore
    QObject *shelf = nullptr;      // FileShelfStore
    QObject *music = nullptr;      // MusicController
    QObject *clipboard = nullptr;  // ClipboardStore
    QObject *focusTimer = nullptr; // FocusTimer
    QObject *preferences = nullptr;
    QObject *controller = nullptr; // NotchController
};

// The borderless panel over the notch. Frames are global: points, origin bottom left, y up.
class PanelWindow
{
public:
    virtual ~PanelWindow() = default;
    virtual QRectF frame() const = 0;
    virtual void setFrame(const QRectF &frame, bool display) = 0;
    virtual void orderOut() = 0;
    virtual void orderFront() = 0;
    // Takes keyboard focus for the panel's fields, without raising other windows.
    virtual void makeKeyAndOrderFront() = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    // The screens changed the notch: the closed face's size, and whether it is a real notch.
    virtual void setNotch(QSizeF notchSize, bool isRealNotch) = 0;
};

// Creates the panel and hosts the root view in it.
class PanelHost
{
public:
    virtual ~PanelHost() = default;
    virtual std::unique_ptr<PanelWindow> createPanel(const QRectF &contentRect, QSizeF notchSize, bool isRealNotch,
                                                     const ViewObjects &objects) = 0;
};
