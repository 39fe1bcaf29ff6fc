// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LinuxPanelHost.h"

#include <QPointer>

class QScreen;
struct PelloriLayerSurface;

// The panel as a native Wayland layer surface (zwlr_layer_shell_v1): overlay layer, centred on the
// output's top edge. The open card takes the keyboard when the user clicks it: with version 4 the
// compositor gives it on the click (on demand); version 3 has only "never" and "always", so the
// card holds it exclusively only while a click has put the caret in one of its text fields.
// Qt gives the window no role of its own (QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT with the panel's
// bypass flag); the layer role is given to its surface before anything is drawn, and the window
// is shown once the compositor has configured it. The window is never hidden: Qt would make a
// new surface, without the role. A layer stays on the output it was made for: when the panel's
// frame moves to another screen, or the compositor closes the layer as its output goes, the
// window gets a new surface and a new layer on the screen the frame is on.
class LayerShellPanelWindow : public QObject, public PanelWindow
{
public:
    explicit LayerShellPanelWindow(std::unique_ptr<LinuxPanelWindow> window);
    ~LayerShellPanelWindow() override;

    // Gives the window's surface the layer role; false when that cannot be done.
    bool giveLayerRole();

    QRectF frame() const override { return m_window->frame(); }
    void setFrame(const QRectF &frame, bool display) override;
    void orderOut() override;
    void orderFront() override;
    void makeKeyAndOrderFront() override;
    void setIgnoresMouseEvents(bool ignores) override { m_window->setIgnoresMouseEvents(ignores); }
    void setNotch(QSizeF notchSize, bool isRealNotch) override { m_window->setNotch(notchSize, isRealNotch); }

    NotchPanel *window() const { return m_window->window(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void configured(void *data, std::uint32_t width, std::uint32_t height);
    static void closed(void *data);
    bool makeLayer(QScreen *screen);
    // Puts the layer on the screen the frame is on, when it is elsewhere or gone.
    void follow();
    void updateKeyboard();

    std::unique_ptr<LinuxPanelWindow> m_window;
    PelloriLayerSurface *m_layer = nullptr;
    QPointer<QScreen> m_screen; // where the layer is
    bool m_closed = false;      // the compositor shows the layer no more
    QSize m_layerSize;
    bool m_configured = false;
    bool m_frontPending = false;
    bool m_open = false;      // between makeKeyAndOrderFront and orderOut
    bool m_pressedIn = false; // a press on the open card
    int m_keyboard = 0;       // the PelloriKeyboard mode last set
    bool m_onDemandGrabs = false; // the compositor gives on-demand focus without a click
};

// Creates panels as layer surfaces where the session runs on Qt's Wayland plugin and the
// compositor has the layer shell.
class LayerShellPanelHost : public PanelHost
{
public:
    explicit LayerShellPanelHost(QQmlEngine *engine = nullptr);

    // True under Qt's Wayland plugin, as PlatformChoice chose it, with a compositor offering
    // layer shell version 3 or later.
    static bool isAvailable();

    std::unique_ptr<PanelWindow> createPanel(const QRectF &contentRect, QSizeF notchSize, bool isRealNotch,
                                             const ViewObjects &objects) override;

private:
    LinuxPanelHost m_host;
};
