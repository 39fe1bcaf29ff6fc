// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EnumSet.h"
#include "NotchModule.h"

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

using ModuleSet = EnumSet<NotchModule>;
using ComponentSet = EnumSet<NotchComponent>;

// Which modes and components the user has switched on and which mode was shown last,
// persisted key by key and kept consistent so the panel always has a mode to show.
class Preferences : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Preferences are made by the application")
    Q_PROPERTY(QStringList enabledModules READ enabledModuleNames NOTIFY enabledModulesChanged)
    Q_PROPERTY(QStringList enabledComponents READ enabledComponentNames NOTIFY enabledComponentsChanged)
    Q_PROPERTY(QString lastModule READ lastModuleName NOTIFY lastModuleChanged)
    Q_PROPERTY(QStringList configuredModules READ configuredModuleNames NOTIFY configurationChanged)

public:
    explicit Preferences(QSettings &defaults, QObject *parent = nullptr);

    // The user-defaults store: $XDG_CONFIG_HOME/Pellori/Pellori.json.
    static std::unique_ptr<QSettings> standardDefaults();
    // The store in the file at `path`, loaded as the other stores load theirs: temporaries of
    // interrupted saves removed, a file that is there but cannot be read set aside.
    static std::unique_ptr<QSettings> openDefaults(const QString &path);
    static QSettings::Format jsonFormat();

    ModuleSet enabledModules() const { return m_enabledModules; }
    ComponentSet enabledComponents() const { return m_enabledComponents; }
    NotchModule lastModule() const { return m_lastModule; }

    // Every assignment notifies and writes, also one that leaves the value unchanged.
    void setEnabledModules(ModuleSet value);
    void setEnabledComponents(ComponentSet value);
    void setLastModule(NotchModule value);

    QList<NotchModule> configuredModules() const;
    QList<NotchComponent> components(NotchModule module) const;

    void setEnabled(NotchModule module, bool on);
    void setEnabled(NotchComponent component, bool on);

    QStringList enabledModuleNames() const;
    QStringList enabledComponentNames() const;
    QString lastModuleName() const;
    QStringList configuredModuleNames() const;

    Q_INVOKABLE bool isModuleEnabled(const QString &module) const;
    Q_INVOKABLE bool isComponentEnabled(const QString &component) const;
    Q_INVOKABLE void setModuleEnabled(const QString &module, bool on);
    Q_INVOKABLE void setComponentEnabled(const QString &component, bool on);
    Q_INVOKABLE QStringList componentsOf(const QString &module) const;

signals:
    void enabledModulesChanged();
    void enabledComponentsChanged();
    void lastModuleChanged();
    void configurationChanged();

private:
    void normalize();
    void write(const QString &key, const QVariant &value);

    ModuleSet m_enabledModules;
    ComponentSet m_enabledComponents;
    NotchModule m_lastModule = NotchModule::tasks;
    QSettings &m_defaults;
    bool m_unwritten = false; // a change the file has not taken yet
    bool m_isNormalizing = false;
};
