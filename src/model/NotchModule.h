// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The four modes of the panel and the seven components they are built from.
// Declaration order is the canonical order used for every list and for cycling.
enum class NotchModule : quint8 { tasks, files, music, clipboard };
enum class NotchComponent : quint8 { todos, focusTimer, airdrop, shelf, nowPlaying, transport, clipboardHistory };

namespace Notch {

const QList<NotchModule> &allModules();
const QList<NotchComponent> &allComponents();

QString rawValue(NotchModule module);
QString title(NotchModule module);
QString symbol(NotchModule module);
QList<NotchComponent> components(NotchModule module);
std::optional<NotchModule> moduleFromRaw(const QString &raw);

QString rawValue(NotchComponent component);
QString title(NotchComponent component);
NotchModule module(NotchComponent component);
std::optional<NotchComponent> componentFromRaw(const QString &raw);

} // namespace Notch

// Read-only view of the enumerations for QML: titles and symbols are spelled once, here.
class ModuleInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList allModules READ allModules CONSTANT)
    Q_PROPERTY(QStringList allComponents READ allComponents CONSTANT)
public:
    using QObject::QObject;
    QStringList allModules() const;
    QStringList allComponents() const;
    Q_INVOKABLE QString title(const QString &moduleRaw) const;
    Q_INVOKABLE QString symbol(const QString &moduleRaw) const;
    Q_INVOKABLE QStringList components(const QString &moduleRaw) const;
    Q_INVOKABLE QString componentTitle(const QString &componentRaw) const;
};
