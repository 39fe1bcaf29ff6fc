#include "LayerShellPanelHost.h"

#include "platform/linux/NotchPanel.h"
#include "wayland/LayerShell.h"

#include <QGuiApplication>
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

} // namespace

LayerShellPanelWindow::LayerShellPanelWindow(std::unique_ptr<LinuxPanelWindow> window)
    : m_window(std::move(window))
{
}

bool LayerShellPanelWindow::giveLayerRole()
{
    NotchPanel *panel = m_window->window();
    panel->create();
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *surface = native ? static_cast<wl_surface *>(
                                 native->nativeResourceForWindow(QByteArrayLiteral("surface"), panel))
                           : nullptr;
    m_layerSize = panel->geometry().size();
    m_layer = pellori_layer_surface_create(surface, std::uint32_t(m_layerSize.width()),
                                           std::uint32_t(m_layerSize.height()), &LayerShellPanelWindow::configured,
                                           this);
    return m_layer != nullptr;
}

// The role goes before the surface it was given to.
LayerShellPanelWindow::~LayerShellPanelWindow() { pellori_layer_surface_destroy(m_layer); }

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
void LayerShellPanelWindow::orderOut() { pellori_layer_surface_set_keyboard(m_layer, false); }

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
    pellori_layer_surface_set_keyboard(m_layer, true);
    orderFront();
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
    auto window = std::make_unique<LayerShellPanelWindow>(
        std::unique_ptr<LinuxPanelWindow>(static_cast<LinuxPanelWindow *>(created.release())));
    if (!window->giveLayerRole() && std::getenv("PELLORI_DEBUG"))
        qDebug("panel: the compositor gave no layer surface");
    return window;
}
