#pragma once

#include "platform/Screens.h"

#include <QHash>
#include <QPointer>

class QScreen;

// The desktop's screens through Qt, in global coordinates. Linux reports no camera notch, so
// every screen has no top inset and no auxiliary areas.
class LinuxScreens : public Screens
{
    Q_OBJECT
public:
    explicit LinuxScreens(QObject *parent = nullptr);
    ~LinuxScreens() override;

    QList<std::shared_ptr<const Screen>> screens() const override;
    std::shared_ptr<const Screen> mainScreen() const override;

private:
    void watch(QScreen *screen);
    void scheduleChange();
    std::shared_ptr<const Screen> wrap(QScreen *screen) const;

    // One wrapper per QScreen, so a screen keeps its identity across calls.
    mutable QHash<QScreen *, std::shared_ptr<const Screen>> m_wrappers;
    bool m_changePending = false;
};
