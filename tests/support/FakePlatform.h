// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/EventMonitors.h"
#include "platform/PanelHost.h"
#include "platform/Screens.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <optional>

// Fakes of the panel's platform services for unit tests of the program objects.

class FakeScreen : public Screen
{
public:
    QRectF frameValue;
    double topInset = 0;
    // Both areas start unset and the inset starts at zero, so a fresh screen reports nothing cut
    // out of its top edge until a test fills these in.
    std::optional<QRectF> left;
    std::optional<QRectF> right;

    explicit FakeScreen(QRectF frame = QRectF(0, 0, 1512, 982)) : frameValue(frame) {}
    QRectF frame() const override { return frameValue; }
    double safeAreaTopInset() const override { return topInset; }
    std::optional<QRectF> auxiliaryTopLeftArea() const override { return left; }
    std::optional<QRectF> auxiliaryTopRightArea() const override { return right; }
    double topPanel = 0;
    double topPanelHeight() const override { return topPanel; }
};

class FakeScreens : public Screens
{
public:
    // The list and the main screen are separate fields: a test that replaces one has to change the
    // other too, or the two will describe different desktops.
    QList<std::shared_ptr<const Screen>> list;
    std::shared_ptr<const Screen> main;

    FakeScreens()
    {
        // One object goes into both fields, so the main screen can be found in the list by
        // comparing pointers.
        main = std::make_shared<FakeScreen>();
        list = {main};
    }
    QList<std::shared_ptr<const Screen>> screens() const override { return list; }
    std::shared_ptr<const Screen> mainScreen() const override { return main; }
};

class FakeEventMonitors : public EventMonitors
{
public:
    // Setting this directly moves the pointer without telling a monitor; moveTo and moveOverPanel
    // also run the handlers.
    QPointF location;
    // Checked in add(), so it covers the local monitors as well as the global ones.
    bool refuseAll = false;
    // Refuses only the monitors of other applications' events, as a desktop without global input does.
    bool refuseGlobal = false;
    // A QMap is walked in key order and the tokens grow, so handlers run in the order they were
    // registered.
    QMap<Token, std::function<void()>> globalMoved, globalDown, localMoved;
    QMap<Token, std::function<bool(const KeyPress &)>> localKey;

    QPointF mouseLocation() const override { return location; }
    bool buttonDown = false;
    bool isMouseButtonDown() const override { return buttonDown; }
    std::optional<Token> addGlobalMouseMovedMonitor(std::function<void()> h) override
    {
        return refuseGlobal ? std::nullopt : add(globalMoved, h);
    }
    std::optional<Token> addGlobalMouseDownMonitor(std::function<void()> h) override
    {
        return refuseGlobal ? std::nullopt : add(globalDown, h);
    }
    std::optional<Token> addLocalMouseMovedMonitor(std::function<void()> h) override { return add(localMoved, h); }
    std::optional<Token> addLocalKeyDownMonitor(std::function<bool(const KeyPress &)> h) override
    {
        return add(localKey, h);
    }
    // All four maps draw their tokens from one counter, so a token sits in at most one of them and
    // the other removals do nothing. An unknown token is ignored.
    void removeMonitor(Token t) override
    {
        globalMoved.remove(t);
        globalDown.remove(t);
        localMoved.remove(t);
        localKey.remove(t);
    }

    // Moves the pointer and tells the global monitors, as a hand moving over another application would.
    void moveTo(QPointF p)
    {
        // The place changes before the handlers run, because a handler may ask mouseLocation()
        // where the pointer is now.
        location = p;
        for (const auto &h : globalMoved)
            h();
    }
    // Moves the pointer over this application's own windows (the local monitors).
    void moveOverPanel(QPointF p)
    {
        location = p;
        for (const auto &h : localMoved)
            h();
    }
    // Neither the location nor buttonDown changes here; a test that needs them to match the click
    // sets them first.
    void clickElsewhere()
    {
        for (const auto &h : globalDown)
            h();
    }
    // Returns true when a monitor swallowed the key.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        bool swallowed = false;
        // The handler stands before the || so that each monitor hears the key even when an earlier
        // one took it. With answers true and then false, the second step is false || true and the
        // key still counts as swallowed.
        for (const auto &h : localKey)
            swallowed = h(KeyPress{key, modifiers}) || swallowed;
        return swallowed;
    }
    // Drops back to 0 once the monitors that were added have all been removed, which makes a
    // forgotten removal visible.
    int count() const { return int(globalMoved.size() + globalDown.size() + localMoved.size() + localKey.size()); }

private:
    template<typename M, typename H>
    std::optional<Token> add(M &map, H h)
    {
        if (refuseAll)
            return std::nullopt;
        // Counting up before use makes the first token 1, so 0 is not handed out. A refused
        // request returns earlier and uses up no number.
        const Token t = ++m_next;
        map.insert(t, h);
        return t;
    }
    Token m_next = 0;
};

class FakePanel : public PanelWindow
{
public:
    QRectF frameValue;
    // A new panel counts as shown and lets the mouse through until it is told otherwise.
    bool visible = true;
    bool ignoresMouse = true;
    int keyRequests = 0;
    int frameSets = 0;
    // Every call in order: "orderOut", "orderFront", "makeKey", "setFrame" (redrawn) or "setFrame:hidden".
    QStringList calls;
    QList<QRectF> frames; // every frame set, in order
    QSizeF notchSize;     // the last notch the screens gave
    bool isRealNotch = false;
    int notchSets = 0;
    // Runs as the panel goes, as its pages' teardown does.
    std::function<void()> onDestroyed;

    ~FakePanel() override
    {
        // The destructor's body runs before the members are destroyed, so the callback can still
        // read this panel's fields.
        if (onDestroyed)
            onDestroyed();
    }

    QRectF frame() const override { return frameValue; }
    void setNotch(QSizeF size, bool real) override
    {
        notchSize = size;
        isRealNotch = real;
        ++notchSets;
    }
    void setFrame(const QRectF &f, bool display) override
    {
        // The frame is taken over whether or not a redraw was asked for; `display` only decides
        // which name goes into the call log.
        frameValue = f;
        ++frameSets;
        frames.append(f);
        calls.append(display ? QStringLiteral("setFrame") : QStringLiteral("setFrame:hidden"));
    }
    void orderOut() override
    {
        visible = false;
        calls.append(QStringLiteral("orderOut"));
    }
    void orderFront() override
    {
        visible = true;
        calls.append(QStringLiteral("orderFront"));
    }
    void makeKeyAndOrderFront() override
    {
        // Shows the panel too, but logs the single entry "makeKey" without an "orderFront" before
        // it.
        visible = true;
        ++keyRequests;
        calls.append(QStringLiteral("makeKey"));
    }
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouse = ignores; }
};

class FakePanelHost : public PanelHost
{
public:
    // Does not own the panel: createPanel hands ownership to its caller, so this pointer may be
    // used only while the caller keeps the panel alive.
    FakePanel *last = nullptr;
    ViewObjects objects;
    QSizeF notchSize;
    bool isRealNotch = false;

    std::unique_ptr<PanelWindow> createPanel(const QRectF &rect, QSizeF size, bool real,
                                             const ViewObjects &o) override
    {
        auto panel = std::make_unique<FakePanel>();
        // Written straight into the field, so frameSets, frames and calls record only what happens
        // after creation. The notch is likewise kept on the host, and the panel's own notchSize
        // waits for setNotch().
        panel->frameValue = rect;
        last = panel.get();
        objects = o;
        notchSize = size;
        isRealNotch = real;
        return panel;
    }
};
