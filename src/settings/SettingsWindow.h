// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <memory>

class LoginItem;
class Preferences;
class SettingsView;
class QWindow;

// Owner of the settings window: creates it on the first show and keeps it for the whole run;
// closing it only hides it, and the next show brings it back where it was.
class SettingsWindow : public QObject
{
    Q_OBJECT
public:
    // loginItem: behind the window's start-at-login switch; none leaves the switch out.
    explicit SettingsWindow(LoginItem *loginItem = nullptr, QObject *parent = nullptr);
    ~SettingsWindow() override;

    // Shows the window, creating it on first use, raised and focused. The window stays bound to
    // the preferences of its first show.
    void show(Preferences &preferences);

    // The window once it exists, else null.
    SettingsView *window() const;

private:
    LoginItem *m_loginItem;
    std::unique_ptr<SettingsView> m_window;
};
