#include "LinuxScreens.h"

#include "ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Reads the screen's frame at the moment of use; a screen that went away keeps its last frame.
class LinuxScreen : public Screen
{
public:
    explicit LinuxScreen(QScreen *screen) : m_screen(screen), m_lastGeometry(screen->geometry()) {}

    // The work area comes from the desktop's struts (_NET_WORKAREA on X11 and Xwayland).
    double topPanelHeight() const override
    {
        return m_screen ? std::max(0, m_screen->availableGeometry().top() - m_screen->geometry().top()) : 0;
    }

    QRectF frame() const override
    {
        if (m_screen)
            m_lastGeometry = m_screen->geometry();
        return ScreenCoordinates::fromQt(QRectF(m_lastGeometry));
    }
    double safeAreaTopInset() const override { return 0; }
    std::optional<QRectF> auxiliaryTopLeftArea() const override { return std::nullopt; }
    std::optional<QRectF> auxiliaryTopRightArea() const override { return std::nullopt; }

private:
    QPointer<QScreen> m_screen;
    mutable QRect m_lastGeometry;
};

} // namespace

LinuxScreens::LinuxScreens(QObject *parent) : Screens(parent)
{
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watch(screen);
        scheduleChange();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen *screen) {
        m_wrappers.remove(screen);
        scheduleChange();
    });
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &LinuxScreens::scheduleChange);
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
}

LinuxScreens::~LinuxScreens() = default;

void LinuxScreens::watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &LinuxScreens::scheduleChange);
    connect(screen, &QScreen::availableGeometryChanged, this, &LinuxScreens::scheduleChange);
}

// Qt reports one rearrangement as several signals; listeners hear of it once.
void LinuxScreens::scheduleChange()
{
    if (m_changePending)
        return;
    m_changePending = true;
    QTimer::singleShot(0, this, [this] {
        m_changePending = false;
        emit parametersChanged();
    });
}

std::shared_ptr<const Screen> LinuxScreens::wrap(QScreen *screen) const
{
    if (!screen)
        return nullptr;
    auto &wrapper = m_wrappers[screen];
    if (!wrapper)
        wrapper = std::make_shared<LinuxScreen>(screen);
    return wrapper;
}

QList<std::shared_ptr<const Screen>> LinuxScreens::screens() const
{
    QList<std::shared_ptr<const Screen>> list;
    for (QScreen *screen : QGuiApplication::screens())
        list.append(wrap(screen));
    return list;
}

std::shared_ptr<const Screen> LinuxScreens::mainScreen() const { return wrap(QGuiApplication::primaryScreen()); }
