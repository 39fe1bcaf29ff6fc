// SPDX-License-Identifier: GPL-3.0-or-later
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
    LinuxScreen(QScreen *screen, std::shared_ptr<const LinuxScreens::NotchState> notch)
        : m_screen(screen)
        , m_lastGeometry(screen->geometry())
        , m_notch(std::move(notch))
    {
    }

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
    double safeAreaTopInset() const override
    {
        const auto areas = notchAreas();
        return areas ? areas->topInset : 0;
    }
    std::optional<QRectF> auxiliaryTopLeftArea() const override
    {
        const auto areas = notchAreas();
        return areas ? std::optional(areas->left) : std::nullopt;
    }
    std::optional<QRectF> auxiliaryTopRightArea() const override
    {
        const auto areas = notchAreas();
        return areas ? std::optional(areas->right) : std::nullopt;
    }

private:
    // Measured on the whole screen: the notch is in the panel's top rows, whatever covers them.
    std::optional<LinuxScreens::NotchAreas> notchAreas() const
    {
        if (!m_screen || m_notch->screen != m_screen)
            return std::nullopt;
        return LinuxScreens::notchAreas(ScreenCoordinates::fromQt(QRectF(m_screen->geometry())), m_notch->pixels,
                                        m_screen->devicePixelRatio());
    }

    QPointer<QScreen> m_screen;
    mutable QRect m_lastGeometry;
    std::shared_ptr<const LinuxScreens::NotchState> m_notch;
};

QSize devicePixels(const QScreen *screen)
{
    const QSizeF size = QSizeF(screen->geometry().size()) * screen->devicePixelRatio();
    return QSize(qRound(size.width()), qRound(size.height()));
}

} // namespace

std::optional<LinuxScreens::NotchAreas> LinuxScreens::notchAreas(const QRectF &frame, QSize pixels, qreal pixelRatio)
{
    if (pixels.isEmpty() || pixelRatio <= 0)
        return std::nullopt;
    const double width = pixels.width() / pixelRatio;
    const double height = pixels.height() / pixelRatio;
    const double side = (frame.width() - width) / 2;
    if (side <= 0 || height >= frame.height())
        return std::nullopt;
    const double top = frame.y() + frame.height() - height; // y grows upward
    return NotchAreas{height, QRectF(frame.x(), top, side, height), QRectF(frame.x() + side + width, top, side, height)};
}

LinuxScreens::LinuxScreens(QObject *parent) : LinuxScreens(NotchDetector::fromEnvironment(), parent) {}

LinuxScreens::LinuxScreens(NotchDetector detector, QObject *parent)
    : Screens(parent)
    , m_detector(std::move(detector))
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
    readNotch();
}

// The built-in screen is the one the kernel calls eDP, else the one as large as the model's
// panel (its notch rows shown), else, for a model we do not know, the only screen there is.
void LinuxScreens::readNotch()
{
    *m_notch = NotchState{};
    const std::optional<NotchDetector::Notch> notch = m_detector.read();
    if (!notch)
        return;
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *builtIn = nullptr;
    for (QScreen *screen : screens) {
        if (screen->name().startsWith(QLatin1String("eDP"), Qt::CaseInsensitive)) {
            builtIn = screen;
            break;
        }
    }
    for (QScreen *screen : screens) {
        if (!builtIn && !notch->panel.isEmpty() && devicePixels(screen) == notch->panel)
            builtIn = screen;
    }
    if (!builtIn && notch->panel.isEmpty() && screens.size() == 1)
        builtIn = screens.first();
    if (builtIn)
        *m_notch = NotchState{builtIn, notch->size};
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
        // A new mode can show or hide the notch rows.
        readNotch();
        emit parametersChanged();
    });
}

std::shared_ptr<const Screen> LinuxScreens::wrap(QScreen *screen) const
{
    if (!screen)
        return nullptr;
    auto &wrapper = m_wrappers[screen];
    if (!wrapper)
        wrapper = std::make_shared<LinuxScreen>(screen, m_notch);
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
