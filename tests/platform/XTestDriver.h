#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <map>

// Acts on the X server from a connection of its own, as a person and another application
// would: XTest pointer motion, clicks and keys, pointer warps, and plain windows.
// (Xlib stays inside the .cpp: its macros clash with Qt's names.)
class XTestDriver
{
public:
    XTestDriver();
    ~XTestDriver();
    XTestDriver(const XTestDriver &) = delete;
    XTestDriver &operator=(const XTestDriver &) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // XTest motion: the server sees it as a hand on the mouse, raw events included.
    void moveTo(QPoint position);
    void moveBy(QPoint delta);
    // A warp jumps the pointer without raw motion.
    void warpTo(QPoint position);
    QPoint pointer() const;

    void press(int button);
    void release(int button);
    void click(int button);
    // `keysym` is an X keysym name such as "a", "Right" or "Escape".
    void key(const QString &keysym, bool control = false);

    // A mapped top-level window of this connection, managed by the window manager.
    std::uint32_t createWindow(const QRect &geometry);
    bool isViewable(std::uint32_t window) const;
    // Whether the window manager has framed and shown the window; asks it again now and then,
    // since openbox loses windows mapped while it is still starting. Poll with QTRY_VERIFY.
    bool ensureManaged(std::uint32_t window);
    // Asks the window manager to activate the window (raise and focus it).
    void activate(std::uint32_t window);
    std::uint32_t activeWindow() const; // the window manager's idea of it
    // Whether the window is active and has the keyboard; asks for it now and then. Poll with QTRY_VERIFY.
    bool ensureActive(std::uint32_t window);
    // The window that has the keyboard focus, as the server sees it.
    std::uint32_t focusedWindow() const;

private:
    void flush();

    struct _XDisplay *m_display = nullptr;
    std::map<std::uint32_t, int> m_manageAttempts;
    int m_activateAttempts = 0;
};
