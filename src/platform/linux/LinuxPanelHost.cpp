#include "LinuxPanelHost.h"

#include "ScreenCoordinates.h"
#include "app/NotchPanel.h"

#include <QQmlEngine>

LinuxPanelWindow::LinuxPanelWindow(std::shared_ptr<QQmlEngine> engine, std::unique_ptr<NotchPanel> panel,
                                   const QRectF &frame)
    : m_engine(std::move(engine))
    , m_panel(std::move(panel))
    , m_frame(frame)
{
}

LinuxPanelWindow::~LinuxPanelWindow() = default;

void LinuxPanelWindow::setFrame(const QRectF &frame, bool display)
{
    m_frame = frame;
    m_panel->setGeometry(ScreenCoordinates::toQtPixels(frame));
    if (display)
        m_panel->update();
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
    m_panel->takeKeyFocus();
}

void LinuxPanelWindow::setIgnoresMouseEvents(bool ignores)
{
    m_panel->setFlag(Qt::WindowTransparentForInput, ignores);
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
    auto panel = std::make_unique<NotchPanel>(ScreenCoordinates::toQtPixels(contentRect));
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
    return std::make_unique<LinuxPanelWindow>(m_engine, std::move(panel), contentRect);
}
