#pragma once

#include "platform/LoginItem.h"

#include <QString>

// Starting at login through an XDG autostart entry, $XDG_CONFIG_HOME/autostart/<entry name>,
// that runs the given program.
class LinuxLoginItem : public LoginItem
{
public:
    LinuxLoginItem(const QString &entryName, const QString &program, const QString &icon);

    bool isEnabled() const override;
    bool setEnabled(bool enabled) override;

    // Where the entry lives, under the configuration folder of the moment.
    QString path() const;
    // The program as the value of an Exec key: quoted and escaped so launchers run exactly it.
    static QString execValue(const QString &program);

private:
    QString m_entryName;
    QString m_program;
    QString m_icon;
};
