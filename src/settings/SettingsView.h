// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingsControls.h"

#include <QQuickView>
#include <optional>

class LoginItem;
class Preferences;

// The content of the settings window: a switch per mode, a checkbox per component for modes
// that have more than one, the usage help, the start-at-login switch, the version and a quit
// button. It keeps no state: every show reads the preferences and the login item again, every
// click writes through them.
class SettingsView : public QQuickView
{
    Q_OBJECT
public:
    // Without a login item the start-at-login switch is left out.
    explicit SettingsView(Preferences &preferences, LoginItem *loginItem = nullptr, QWindow *parent = nullptr);
    ~SettingsView() override;

    // The version compiled in, or "dev" when the build gave none.
    static QString shortVersion(const QString &compiledIn) { return SettingsControls::shortVersion(compiledIn); }

    static constexpr int kWidth = 340;

    // The control or text of that object name, or null.
    QQuickItem *item(const QString &objectName) const;

    // Where the frame was when the window was last closed, if it was.
    std::optional<QPoint> closedFramePosition() const { return m_closedFrame; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    SettingsControls m_controls;
    std::optional<QPoint> m_closedFrame;
};
