// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Screens.h"
#include "platform/linux/NotchDetector.h"

#include <QHash>
#include <QPointer>

class QScreen;

// The desktop's screens through Qt, in global coordinates. The built-in panel of a MacBook
// showing its notch rows reports the notch as a top inset with the two strips beside it; every
// other screen has no top inset and no auxiliary areas.
class LinuxScreens : public Screens
{
    Q_OBJECT
public:
    explicit LinuxScreens(QObject *parent = nullptr);
    // Reads the notch with `detector` now and again on every change of the screens.
    explicit LinuxScreens(NotchDetector detector, QObject *parent = nullptr);
    ~LinuxScreens() override;

    // A notch of `pixels` (physical) centred at the top of a screen whose frame is `frame`
    // (global points) and whose device pixel ratio is `pixelRatio`, in points; none when the
    // notch leaves no strip on one of its sides.
    struct NotchAreas {
        double topInset = 0;
        QRectF left;
        QRectF right;
    };
    static std::optional<NotchAreas> notchAreas(const QRectF &frame, QSize pixels, qreal pixelRatio);
    // Shared with the screens' wrappers: the built-in screen and its notch.
    struct NotchState {
        QPointer<QScreen> screen;
        QSize pixels;
    };

    QList<std::shared_ptr<const Screen>> screens() const override;
    std::shared_ptr<const Screen> mainScreen() const override;

private:
    void watch(QScreen *screen);
    void scheduleChange();
    std::shared_ptr<const Screen> wrap(QScreen *screen) const;
    void readNotch();

    NotchDetector m_detector;
    std::shared_ptr<NotchState> m_notch = std::make_shared<NotchState>();

    // One wrapper per QScreen, so a screen keeps its identity across calls.
    mutable QHash<QScreen *, std::shared_ptr<const Screen>> m_wrappers;
    bool m_changePending = false;
};
