#pragma once

#include "platform/PanelHost.h"

#include <QUrl>
#include <memory>

class NotchPanel;
class QQmlEngine;

// The panel window over X11: frames in global coordinates become Qt window geometry.
class LinuxPanelWindow : public PanelWindow
{
public:
    LinuxPanelWindow(std::shared_ptr<QQmlEngine> engine, std::unique_ptr<NotchPanel> panel, const QRectF &frame);
    ~LinuxPanelWindow() override;

    QRectF frame() const override { return m_frame; }
    void setFrame(const QRectF &frame, bool display) override;
    void orderOut() override;
    void orderFront() override;
    void makeKeyAndOrderFront() override;
    void setIgnoresMouseEvents(bool ignores) override;

    NotchPanel *window() const { return m_panel.get(); }

private:
    std::shared_ptr<QQmlEngine> m_engine; // outlives the panel's items
    std::unique_ptr<NotchPanel> m_panel;
    QRectF m_frame;
    bool m_hidePending = false;
};

// Creates the panel with the root view hosted in it.
class LinuxPanelHost : public PanelHost
{
public:
    // Views are made in `engine` when one is given (it must outlive the panels), else in an
    // engine the host and its panels share.
    explicit LinuxPanelHost(QQmlEngine *engine = nullptr,
                            QUrl rootView = QUrl(QStringLiteral("qrc:/Pellori/NotchRootView.qml")));
    ~LinuxPanelHost() override;

    std::unique_ptr<PanelWindow> createPanel(const QRectF &contentRect, QSizeF notchSize, bool isRealNotch,
                                             const ViewObjects &objects) override;

private:
    std::shared_ptr<QQmlEngine> m_engine;
    QUrl m_rootView;
};
