// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxPanelHost.h"

#include "PanelShape.h"
#include "ScreenCoordinates.h"
#include "platform/linux/NotchPanel.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

LinuxPanelWindow::LinuxPanelWindow(std::shared_ptr<QQmlEngine> engine, std::unique_ptr<NotchPanel> panel,
                                   const QRectF &frame, QSize canvasSize)
    : m_engine(std::move(engine))
    , m_panel(std::move(panel))
    , m_frame(frame)
    , m_canvasSize(canvasSize)
{
    setFrame(frame, false);
}

LinuxPanelWindow::~LinuxPanelWindow() = default;

QSize LinuxPanelWindow::canvasSize(QSizeF notch)
{
    const int width = int(std::ceil(std::max(notch.width() + 200, 560.0)));
    return QSize(width + 2 * PanelShape::shadowSide, int(std::ceil(notch.height() + 166)));
}

QRect LinuxPanelWindow::canvasFor(const QRect &frame, QSize size)
{
    size = size.expandedTo(frame.size() + QSize(2 * PanelShape::shadowSide, 0));
    return QRect(frame.x() + (frame.width() - size.width()) / 2, frame.y(), size.width(), size.height());
}

// Nothing is drawn here: the face's new rectangle reaches the view as a property, and the
// scene graph draws the next frame on its own.
void LinuxPanelWindow::setFrame(const QRectF &frame, bool)
{
    m_frame = frame;
    const QRect pixels = ScreenCoordinates::toQtPixels(frame);
    const QRect canvas = m_panel->geometry();
    if (!canvas.contains(pixels))
        m_panel->setCanvas(canvasFor(pixels, canvasWithMargin()));
    m_panel->setFace(pixels.translated(-m_panel->geometry().topLeft()));
}

// The controller orders the panel out and straight back in to snap its frame; the window is
// only unmapped if it is still meant to be out once control returns to the event loop, so a
// snap shows no unmapped, unpainted frame.
void LinuxPanelWindow::orderOut()
{
    m_panel->giveBackKeyFocus();
    if (m_hidePending)
        return;
    m_hidePending = true;
    QMetaObject::invokeMethod(
        m_panel.get(),
        [this] {
            if (std::exchange(m_hidePending, false))
                m_panel->hide();
        },
        Qt::QueuedConnection);
}

void LinuxPanelWindow::orderFront()
{
    m_hidePending = false;
    if (!m_panel->isVisible())
        m_panel->show();
    m_panel->raise();
}

void LinuxPanelWindow::makeKeyAndOrderFront()
{
    orderFront();
    // Not while a button is held: a drag out of another window may be under way, and taking
    // the keyboard from its source can end it (Nautilus under mutter drops it). A press on the
    // panel takes the focus later.
    if (!m_panel->isPointerButtonHeld())
        m_panel->takeKeyFocus();
}

void LinuxPanelWindow::setIgnoresMouseEvents(bool ignores)
{
    m_panel->setFlag(Qt::WindowTransparentForInput, ignores);
    // Taking input again, Qt gives the whole window an input shape of its own.
    if (!ignores)
        m_panel->reapplyShapes();
}

void LinuxPanelWindow::setHoverMargin(int margin)
{
    m_hoverMargin = margin;
    m_panel->setHoverMargin(margin);
    m_panel->setCanvas(canvasFor(ScreenCoordinates::toQtPixels(m_frame), canvasWithMargin()));
}

// The window keeps its place and grows, when it must, with the next frame that needs the room.
void LinuxPanelWindow::setNotch(QSizeF notchSize, bool isRealNotch)
{
    m_canvasSize = canvasSize(notchSize);
    const QSizeF openSize(m_canvasSize.width() - 2 * PanelShape::shadowSide, m_canvasSize.height());
    m_panel->setNotch(QSize(qRound(notchSize.width()), qRound(notchSize.height())), notchSize.height(), isRealNotch,
                      openSize);
}

LinuxPanelHost::LinuxPanelHost(QQmlEngine *engine, QUrl rootView)
    : m_rootView(std::move(rootView))
{
    if (engine)
        m_engine = std::shared_ptr<QQmlEngine>(engine, [](QQmlEngine *) {});
}

LinuxPanelHost::~LinuxPanelHost() = default;

std::unique_ptr<PanelWindow> LinuxPanelHost::createPanel(const QRectF &contentRect, QSizeF notchSize,
                                                         bool isRealNotch, const ViewObjects &objects)
{
    if (!m_engine)
        m_engine = std::make_shared<QQmlEngine>();
    const QRect notch = ScreenCoordinates::toQtPixels(contentRect);
    const QSize canvas = LinuxPanelWindow::canvasSize(notchSize);
    auto panel = std::make_unique<NotchPanel>(LinuxPanelWindow::canvasFor(notch, canvas), notch.size());
    const QVariantMap properties{
        {QStringLiteral("notchHeight"), notchSize.height()},
        {QStringLiteral("isRealNotch"), isRealNotch},
        {QStringLiteral("store"), QVariant::fromValue(objects.store)},
        {QStringLiteral("shelf"), QVariant::fromValue(objects.shelf)},
        {QStringLiteral("music"), QVariant::fromValue(objects.music)},
        {QStringLiteral("clipboard"), QVariant::fromValue(objects.clipboard)},
        {QStringLiteral("focusTimer"), QVariant::fromValue(objects.focusTimer)},
        {QStringLiteral("preferences"), QVariant::fromValue(objects.preferences)},
        {QStringLiteral("controller"), QVariant::fromValue(objects.controller)},
    };
    panel->setRootView(*m_engine, m_rootView, properties);
    return std::make_unique<LinuxPanelWindow>(m_engine, std::move(panel), contentRect, canvas);
}
