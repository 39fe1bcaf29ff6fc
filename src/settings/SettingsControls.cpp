// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsControls.h"

#include "platform/LoginItem.h"

#include <QCoreApplication>

// Keeps a cached copy of the login item's state for the settings window and signals when it
// changes; the constructor reads it once, and a null login item counts as off.
SettingsControls::SettingsControls(LoginItem *loginItem, QObject *parent)
    : QObject(parent)
    , m_loginItem(loginItem)
{
    refresh();
}

QString SettingsControls::versionText() const
{
    return QStringLiteral("Pellori ") + shortVersion(QStringLiteral(PELLORI_VERSION));
}

QString SettingsControls::shortVersion(const QString &compiledIn)
{
    return compiledIn.isEmpty() ? QStringLiteral("dev") : compiledIn;
}

void SettingsControls::setStartAtLogin(bool on)
{
    if (!m_loginItem)
        return;
    m_loginItem->setEnabled(on);
    // Reads the state back instead of assuming `on`, so the cache follows what the login item
    // reports.
    refresh();
}

void SettingsControls::quit() { QCoreApplication::quit(); }

void SettingsControls::refresh()
{
    const bool on = m_loginItem && m_loginItem->isEnabled();
    if (on == m_startAtLogin)
        return;
    m_startAtLogin = on;
    emit startAtLoginChanged();
}
