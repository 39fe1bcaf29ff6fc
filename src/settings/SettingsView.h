// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/NotchModule.h"

#include <QAbstractButton>
#include <QMap>
#include <QWidget>

class LoginItem;
class Preferences;
class QCheckBox;
class QGraphicsOpacityEffect;

// A mode's on/off switch in the settings window: the mode's symbol and title, and a sliding
// switch drawn from the desktop palette. The whole row toggles it.
class ModeSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    ModeSwitch(const QString &symbol, const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    QString m_symbol;
};

// The content of the settings window: a switch per mode, a checkbox per component for modes
// that have more than one, the usage help, the start-at-login switch, the version and a quit
// button. It keeps no state: every refresh reads the preferences and the login item, every click
// writes through them.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    // Without a login item the start-at-login switch is left out.
    explicit SettingsView(Preferences &preferences, LoginItem *loginItem = nullptr, QWidget *parent = nullptr);

    // The version compiled in, or "dev" when the build gave none.
    static QString shortVersion(const QString &compiledIn);

    static constexpr int kWidth = 340;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    Preferences &m_preferences;
    LoginItem *m_loginItem;
    ModeSwitch *m_startAtLogin = nullptr;
    QMap<NotchModule, ModeSwitch *> m_switches;
    QMap<NotchModule, QWidget *> m_componentGroups;
    QMap<NotchModule, QGraphicsOpacityEffect *> m_groupOpacity;
    QMap<NotchComponent, QCheckBox *> m_checks;
};
