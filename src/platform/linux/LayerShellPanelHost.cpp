// SPDX-License-Identifier: GPL-3.0-or-later
#include "LayerShellPanelHost.h"

#include "KeyboardRelease.h"
#include "ScreenCoordinates.h"
#include "platform/linux/NotchPanel.h"
#include "wayland/LayerShell.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

#include <cstdlib>

namespace {

wl_display *waylandDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display *>(native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")))
                  : nullptr;
}

wl_output *outputOf(QScreen *screen)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native && screen ? static_cast<wl_output *>(native->nativeResourceForScreen(QByteArrayLiteral("output"), screen))
                            : nullptr;
}

// The screen under the top centre of a frame in global points.
QScreen *screenFor(const QRectF &frame)
{
    const QRect pixels = ScreenCoordinates::toQtPixels(frame);
    return QGuiApplication::screenAt(QPoint(pixels.center().x(), pixels.top()));
}

// Room beyond the open card for the pointer slack (6 points) to be seen by motion, with a little
// to spare: moving on from there, the pointer has left the slack too.
constexpr int kHoverMargin = 8;

} // namespace

LayerShellPanelWindow::LayerShellPanelWindow(std::unique_ptr<LinuxPanelWindow> window)
    : m_window(std::move(window))
{
}

bool LayerShellPanelWindow::giveLayerRole()
{
    NotchPanel *panel = m_window->window();
    panel->installEventFilter(this);
    connect(panel, &QQuickWindow::activeFocusItemChanged, this, &LayerShellPanelWindow::updateKeyboard);
    // sway 1.7 gives an on-demand surface the keyboard at once, as if exclusive: hovering would
    // pin the card. Such a compositor is answered as one without on-demand focus.
    connect(panel, &QWindow::activeChanged, this, [this] {
        if (m_window->window()->isActive() && m_open && !m_pressedIn && m_keyboard == PELLORI_KEYBOARD_ON_DEMAND) {
            m_onDemandGrabs = true;
            updateKeyboard();
        }
    });
    QScreen *screen = screenFor(m_window->frame());
    return makeLayer(screen ? screen : QGuiApplication::primaryScreen());
}

bool LayerShellPanelWindow::makeLayer(QScreen *screen)
{
    NotchPanel *panel = m_window->window();
    if (screen)
        panel->setScreen(screen);
    panel->create();
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *surface = native ? static_cast<wl_surface *>(
                                 native->nativeResourceForWindow(QByteArrayLiteral("surface"), panel))
                           : nullptr;
    m_layerSize = panel->geometry().size();
    m_screen = screen;
    m_closed = false;
    m_configured = false;
    m_layer = pellori_layer_surface_create(surface, outputOf(screen), std::uint32_t(m_layerSize.width()),
                                           std::uint32_t(m_layerSize.height()), &LayerShellPanelWindow::configured,
                                           &LayerShellPanelWindow::closed, this);
    // A new layer takes no keyboard until told.
    m_keyboard = PELLORI_KEYBOARD_NONE;
    updateKeyboard();
    if (m_layer && screen && std::getenv("PELLORI_DEBUG"))
        qDebug("panel: layer on %s", qPrintable(screen->name()));
    return m_layer != nullptr;
}

void LayerShellPanelWindow::closed(void *data)
{
    auto *self = static_cast<LayerShellPanelWindow *>(data);
    self->m_closed = true;
    // Out of the display's dispatch: Qt reads the output's removal in the same pass.
    QMetaObject::invokeMethod(self, &LayerShellPanelWindow::follow, Qt::QueuedConnection);
}

void LayerShellPanelWindow::follow()
{
    QScreen *target = screenFor(m_window->frame());
    if (!target && m_closed)
        target = QGuiApplication::primaryScreen(); // the frame's screen went; the controller follows soon
    if (target == m_screen && !m_closed)
        return;
    // With no output to be on, the panel waits for the next change of screens.
    if (!outputOf(target))
        return;
    const bool shown = m_window->window()->isVisible() || m_frontPending;
    pellori_layer_surface_destroy(std::exchange(m_layer, nullptr));
    m_window->window()->releaseSurface();
    makeLayer(target);
    m_window->window()->reapplyShapes();
    if (shown)
        orderFront();
}

// The role goes before the surface it was given to; the window's focus changes as it goes must
// not reach the role any more.
LayerShellPanelWindow::~LayerShellPanelWindow()
{
    NotchPanel *panel = m_window->window();
    QObject::disconnect(panel, nullptr, this, nullptr);
    panel->removeEventFilter(this);
    pellori_layer_surface_destroy(std::exchange(m_layer, nullptr));
}

void LayerShellPanelWindow::configured(void *data, std::uint32_t, std::uint32_t)
{
    auto *self = static_cast<LayerShellPanelWindow *>(data);
    if (std::exchange(self->m_configured, true))
        return;
    if (std::exchange(self->m_frontPending, false))
        self->m_window->orderFront();
}

// The window keeps the open card's size and the face moves inside it, as on X11; only a change
// of screens gives the window, and so the layer, another size.
void LayerShellPanelWindow::setFrame(const QRectF &frame, bool display)
{
    m_window->setFrame(frame, display);
    if (m_closed || screenFor(frame) != m_screen)
        follow(); // a new layer has the window's size
    const QSize size = m_window->window()->geometry().size();
    if (size == m_layerSize)
        return;
    m_layerSize = size;
    // Applied with the commit of the first frame drawn at the new size.
    pellori_layer_surface_set_size(m_layer, std::uint32_t(size.width()), std::uint32_t(size.height()));
}

// The compositor keeps the surface where it is anchored; closing only resizes it, and gives up
// the keyboard: sway 1.7 keeps a layer surface that may take it focused even across clicks in
// other windows, so the closed strip must not be able to hold it.
void LayerShellPanelWindow::orderOut()
{
    // Nothing outside the program can see a layer surface close; tests and bug reports can.
    if (m_open && std::getenv("PELLORI_DEBUG"))
        qDebug("panel: closed");
    m_open = false;
    m_pressedIn = false;
    updateKeyboard();
}

void LayerShellPanelWindow::orderFront()
{
    if (m_configured)
        m_window->orderFront();
    else
        m_frontPending = true;
}

// The open card may take the keyboard; the compositor gives it on a click into the surface.
void LayerShellPanelWindow::makeKeyAndOrderFront()
{
    m_open = true;
    updateKeyboard();
    orderFront();
}

bool LayerShellPanelWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && m_open && !m_pressedIn) {
        m_pressedIn = true;
        // The field under the press takes the focus once the press is delivered.
        QMetaObject::invokeMethod(this, &LayerShellPanelWindow::updateKeyboard, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

// Exclusive focus keeps the keyboard from every other window: only while the user types into a
// field of the card, never because the pointer merely opened it.
void LayerShellPanelWindow::updateKeyboard()
{
    PelloriKeyboard wanted = PELLORI_KEYBOARD_NONE;
    if (m_open && pellori_layer_shell_has_on_demand_keyboard() && !m_onDemandGrabs) {
        wanted = PELLORI_KEYBOARD_ON_DEMAND;
    } else if (m_open && m_pressedIn) {
        const QQuickItem *focus = m_window->window()->activeFocusItem();
        if (focus && focus->flags().testFlag(QQuickItem::ItemAcceptsInputMethod))
            wanted = PELLORI_KEYBOARD_EXCLUSIVE;
    }
    if (std::exchange(m_keyboard, int(wanted)) == int(wanted))
        return;
    if (wanted == PELLORI_KEYBOARD_NONE && m_window->window()->isActive())
        KeyboardRelease::mark(m_window->window());
    pellori_layer_surface_set_keyboard(m_layer, wanted);
    // Applied with the next commit, which a still card would not make by itself.
    m_window->window()->update();
}

LayerShellPanelHost::LayerShellPanelHost(QQmlEngine *engine)
    : m_host(engine)
{
}

// Without the bypass rule Qt would give the panel's surface a role of its own as well, which the
// compositor treats as a fatal protocol error.
bool LayerShellPanelHost::isAvailable()
{
    return qgetenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT") == "1" && pellori_layer_shell_bind(waylandDisplay()) != 0;
}

std::unique_ptr<PanelWindow> LayerShellPanelHost::createPanel(const QRectF &contentRect, QSizeF notchSize,
                                                              bool isRealNotch, const ViewObjects &objects)
{
    std::unique_ptr<PanelWindow> created = m_host.createPanel(contentRect, notchSize, isRealNotch, objects);
    auto *panel = static_cast<LinuxPanelWindow *>(created.release());
    panel->setHoverMargin(kHoverMargin);
    auto window = std::make_unique<LayerShellPanelWindow>(std::unique_ptr<LinuxPanelWindow>(panel));
    if (!window->giveLayerRole() && std::getenv("PELLORI_DEBUG"))
        qDebug("panel: the compositor gave no layer surface");
    return window;
}
