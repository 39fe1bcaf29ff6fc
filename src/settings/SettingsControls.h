// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LoginItem;

// What the settings window shows besides the preferences: the start-at-login switch, the version
// and the Quit button. The login item is read again on every refresh, since the desktop's own tool
// may change it while the window is closed.
class SettingsControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    Q_PROPERTY(bool hasLoginItem READ hasLoginItem CONSTANT)
    Q_PROPERTY(bool startAtLogin READ startAtLogin NOTIFY startAtLoginChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
public:
    // Without a login item the start-at-login switch is left out.
    explicit SettingsControls(LoginItem *loginItem, QObject *parent = nullptr);

    bool hasLoginItem() const { return m_loginItem != nullptr; }
    bool startAtLogin() const { return m_startAtLogin; }
    QString versionText() const;

    // The version compiled in, or "dev" when the build gave none.
    static QString shortVersion(const QString &compiledIn);

    Q_INVOKABLE void setStartAtLogin(bool on);
    Q_INVOKABLE void quit();
    void refresh();

signals:
    void startAtLoginChanged();

private:
    LoginItem *m_loginItem;
    bool m_startAtLogin = false;
};
