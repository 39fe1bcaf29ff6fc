// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/LoginItem.h"

#include <QString>

// Starting at login through an XDG autostart entry, $XDG_CONFIG_HOME/autostart/<entry name>,
// that runs the given program. A program path that some launcher cannot read back from an Exec
// key (see needsLink()) is started through a link to it, $XDG_DATA_HOME/Pellori/bin/<name>.
class LinuxLoginItem : public LoginItem
{
public:
    LinuxLoginItem(const QString &entryName, const QString &program, const QString &icon);

    bool isEnabled() const override;
    bool setEnabled(bool enabled) override;

    // Where the entry lives, under the configuration folder of the moment.
    QString path() const;
    // Where the link goes, under the data folder of the moment.
    QString linkPath() const;
    // The program as the value of an Exec key: quoted and escaped so launchers run exactly it.
    static QString execValue(const QString &program);
    // Paths with a character that the launchers in use read wrongly even when it is quoted and
    // escaped as the format says: GLib checks that the program exists before it undoes "%%",
    // and dex keeps the backslash of an escaped '"', '`', '$' or '\\' inside quotes.
    static bool needsLink(const QString &program);

private:
    QString m_entryName;
    QString m_program;
    QString m_icon;
};
