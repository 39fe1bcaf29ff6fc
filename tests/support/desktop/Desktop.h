// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QTest>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

// Stops the calling test function when a helper has failed.
#define STEP(expression)                                                                                              \
    do {                                                                                                              \
        expression;                                                                                                   \
        if (QTest::currentTestFailed())                                                                               \
            return;                                                                                                   \
    } while (false)

// The test's X desktop as a user meets it, from a connection of the test's own: the pointer and
// the keys moved by hand (XTest), the windows and their shapes, the clipboard and pictures of the
// screen. A test that shows windows of its own may ask at once: each look first lets the X server
// catch up with what the test's Qt has sent. (Xlib stays inside Desktop.cpp: its macros clash with
// Qt's names.)
namespace Desktop {

using WindowId = std::uint32_t;

// Where the panel is on the 1512 × 982 test screen: the strip at the top centre, the open card below it.
inline constexpr int kScreenWidth = 1512;
inline constexpr QRect closedPanel((kScreenWidth - 190) / 2, 0, 190, 24);
inline constexpr QRect openPanel((kScreenWidth - 560) / 2, 0, 560, 190);
// The page area: below the 24 high top bar, 16 in from the sides, 120 high.
inline constexpr QRect page(openPanel.x() + 16, 24, openPanel.width() - 32, 120);
inline constexpr QPoint onNotch(closedPanel.x() + 95, 12);
inline constexpr QPoint farAway(closedPanel.x() + 95, 700);
inline constexpr QPoint settingsButton(openPanel.x() + openPanel.width() - 14 - 11, 12);
// The music page's play/pause: the third of four 20 wide buttons 22 apart, centred at the page's foot.
inline constexpr QPoint playPauseButton(page.x() + (page.width() - (4 * 20 + 3 * 22)) / 2 + 2 * (20 + 22) + 10,
                                        page.y() + page.height() - 4 - 15);

// The same below a desktop panel `top` high along the top edge: the strip hangs from its bottom.
inline constexpr QRect closedPanelBelow(int top) { return closedPanel.translated(0, top); }
inline constexpr QRect openPanelBelow(int top) { return openPanel.translated(0, top); }

// False when there is no X server or it lacks XTest.
bool isUsable();

// The pointer. A warp jumps it without raw motion, so it never counts as a hand moving; every
// other call is XTest motion, which the server treats as a hand on the mouse. The moves return
// false when there is no X server to take them.
QPoint pointer();
bool warp(QPoint to);
bool moveTo(QPoint to); // one absolute motion event
bool moveBy(QPoint delta);
// Moves to `to` in relative steps of a few points, as a hand does, correcting for the server's
// acceleration; each step spins the caller's event loop. `stepMs` paces a slow hand, for the
// tests where the hand's pace is what they are about. True once the pointer is there.
bool glide(QPoint to, int stepMs = 0);
// One step of such a glide, for a test that must step on its own event loop (a drag started in
// its own process runs a loop of its own until the button is released). True once there.
bool stepToward(QPoint to);
// Out by `delta`, a rest of `ms` there, and back: a hand brushing past. The rest is the input.
void brushPast(QPoint delta, int ms);
void press(int button = 1);
void release(int button = 1);
void click(int button = 1);
// A key chord as X names its keys, modifiers joined with '+': "Escape", "ctrl+Right".
bool key(const QString &chord);
// Types text as a keyboard would; xdotool maps the characters the keymap lacks.
bool type(const QString &text);

// A window as the X server has it now.
struct Window
{
    WindowId id = 0;
    QRect geometry; // in root coordinates
    bool isViewable = false;
    bool isOverrideRedirect = false;
    int depth = 0;
};
Window window(WindowId id);
// The top-level windows of a process, by their _NET_WM_PID.
QList<Window> windowsOf(qint64 pid);
// The process's panel: its mapped override-redirect window near the top (below a desktop panel
// there) as wide as the strip (a drag's icon is an override-redirect window of the process too),
// or an empty record.
Window panelOf(qint64 pid);
enum class Shape { Bounding, Input };
// A shape of a window in root coordinates: what shows, or where it takes the pointer.
QRegion shapeOf(WindowId id, Shape kind);
// The frame of a shaped window: the extent of its input shape.
inline QRect frameOf(WindowId id) { return shapeOf(id, Shape::Input).boundingRect(); }
// The client area, in root coordinates, of the mapped window with this title, or an empty rectangle.
QRect windowFrame(const QString &title);

// What the window manager says, and requests sent to it the way a pager sends them.
WindowId rootWindow();
WindowId atom(const char *name);
// A compositing manager holds the screen's compositing selection.
bool isComposited();
QByteArray property(WindowId window, const char *name, WindowId type);
QList<std::uint32_t> listProperty(WindowId window, const char *name, WindowId type);
QList<WindowId> atoms(WindowId window, const char *name);
QList<WindowId> stacking(); // the client windows from bottom to top
WindowId topmost();         // the top client window, or 0
// The running window manager's name as it gives it ("Openbox", "Xfwm4"), or nothing without one.
QString windowManagerName();
bool isManaged(WindowId window);
// Managed and framed: the window manager acts on requests about it.
bool isFramed(WindowId window);
void moveFrame(WindowId window, QPoint topLeft); // as a user dragging the title bar would
void closeFromWindowManager(WindowId window);    // as its close button does
void activate(WindowId window);
WindowId activeWindow();
WindowId focusedWindow(); // the keyboard focus, as the server sees it
// Where the top-level window holding `window` is in the root's stacking order (higher is on top),
// or -1.
int stackingIndex(WindowId window);

// Another application's plain window, managed by the window manager.
WindowId createWindow(const QRect &geometry);
void destroyWindow(WindowId window);
bool isViewable(WindowId window);
// Whether the window manager has framed and shown the window; asks it again now and then, since
// openbox loses windows mapped while it is still starting. Poll with QTRY_VERIFY.
bool ensureManaged(WindowId window);
// Whether the window is active and has the keyboard; asks for it now and then. Poll with QTRY_VERIFY.
bool ensureActive(WindowId window);
// Asks once, as a pager does; isActive() then only looks, so a wait on it cannot change its own answer.
void requestActive(WindowId window);
bool isActive(WindowId window);

// Sends the window's client _NET_WM_PING, as a window manager does to see that a program still
// runs its event loop, and waits up to `timeoutMs` for the answer on the root: the milliseconds
// it took, or -1.
double ping(WindowId window, int timeoutMs);

// Sets up the one panel xfce4-panel shows when it next starts, in the test's own config folder:
// along the edge `position` names (as xfce4-panel writes it, "p=6;x=0;y=0" for the top), `size`
// points tall, holding one plugin ("clock", "systray").
void configureXfcePanel(const QByteArray &position, int size, const QByteArray &plugin);

// Copies text as an editor would: xclip owns the clipboard until someone else takes it.
std::unique_ptr<QProcess> copy(const QByteArray &text);
QByteArray paste();

// What the screen, or a part of it, shows now.
QImage grab(const QRect &area = {});
// Keeps a picture of a part of the screen in $PELLORI_SHOT_DIR, when that names a folder.
void keepShot(const QString &name, const QRect &area);
// Whether two colours are alike within `tolerance` in every channel.
bool near(QRgb a, QRgb b, int tolerance);
// Pixels of `area` that differ visibly (more than 24 in a channel) between two screen pictures.
int differing(const QImage &a, const QImage &b, const QRect &area);

// Checks for `ms` that `condition` holds throughout; fails as soon as it does not.
void holdsFor(int ms, const std::function<bool()> &condition, const char *what);

} // namespace Desktop
