// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PanelHost.h"

#include <QUrl>
#include <memory>

class NotchPanel;
class QQmlEngine;

// The panel window over X11. The window keeps the size of the open card with its shadow; a
// frame in global coordinates becomes the rectangle inside it where the face is drawn and the
// shapes that cut the window down to it. A frame outside the window (the screens changed)
// moves the window.
class LinuxPanelWindow : public PanelWindow
{
public:
    LinuxPanelWindow(std::shared_ptr<QQmlEngine> engine, std::unique_ptr<NotchPanel> panel, const QRectF &frame,
                     QSize canvasSize);
    ~LinuxPanelWindow() override;

    QRectF frame() const override { return m_frame; }
    void setFrame(const QRectF &frame, bool display) override;
    void orderOut() override;
    void orderFront() override;
    void makeKeyAndOrderFront() override;
    void setIgnoresMouseEvents(bool ignores) override;
    void setNotch(QSizeF notchSize, bool isRealNotch) override;
    // Rows below the open card and input around it for the pointer slack (NotchPanel::setHoverMargin).
    void setHoverMargin(int margin);

    NotchPanel *window() const { return m_panel.get(); }

    // The window for a notch of that size: the open card (at least 560 wide, 166 taller than the
    // notch) with room for its shadow on both sides, centred on `frame` and hanging from its top.
    static QSize canvasSize(QSizeF notch);
    static QRect canvasFor(const QRect &frame, QSize size);

private:
    std::shared_ptr<QQmlEngine> m_engine; // outlives the panel's items
    std::unique_ptr<NotchPanel> m_panel;
    QRectF m_frame;
    QSize canvasWithMargin() const { return m_canvasSize + QSize(0, m_hoverMargin); }

    QSize m_canvasSize;
    int m_hoverMargin = 0;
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
