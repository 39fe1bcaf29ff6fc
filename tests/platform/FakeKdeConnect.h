// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QVariantList>
#include <algorithm>

// A KDE Connect daemon of the test's own on the session bus, on a connection of its own: it
// answers the calls the sharing service makes as the real one does, or never answers, and keeps
// every call. The reply types need qDBusRegisterMetaType<Names>().
using Names = QMap<QString, QString>;

// The daemon's objects: /modules/kdeconnect, its devices and their share plugins.
class FakeDaemon : public QDBusVirtualObject
{
public:
    struct Device {
        QString name;
        bool reachableAndPaired = true;
        bool takesFiles = true;
    };
    QMap<QString, Device> devices;
    bool answers = true;        // false: takes every call and never replies
    bool listsBadly = false;    // the device list comes as a list of strings
    bool refusesShares = false; // shareUrls ends in an error
    struct Call {
        QString path, member;
        QVariantList arguments;
    };
    QList<Call> calls;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("daemon"));

    bool registerOnBus()
    {
        return bus.registerVirtualObject(QStringLiteral("/modules/kdeconnect"), this, QDBusConnection::SubPath)
            && bus.registerService(QStringLiteral("org.kde.kdeconnect"));
    }
    ~FakeDaemon() override
    {
        bus.unregisterService(QStringLiteral("org.kde.kdeconnect"));
        bus.unregisterObject(QStringLiteral("/modules/kdeconnect"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("daemon"));
    }
    QList<Call> sharesTo(const QString &id) const
    {
        QList<Call> found;
        for (const Call &c : calls) {
            if (c.member == QLatin1String("shareUrls") && c.path.endsWith(QLatin1Char('/') + id + QStringLiteral("/share")))
                found << c;
        }
        return found;
    }
    int count(const QString &member) const
    {
        return int(std::count_if(calls.cbegin(), calls.cend(), [&](const Call &c) { return c.member == member; }));
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        calls.append({message.path(), message.member(), message.arguments()});
        if (!answers)
            return true;
        const QString path = message.path();
        const QString prefix = QStringLiteral("/modules/kdeconnect/devices/");
        if (path == QLatin1String("/modules/kdeconnect") && message.member() == QLatin1String("deviceNames")) {
            if (listsBadly)
                return connection.send(message.createReply(QVariant(QStringList(devices.keys()))));
            Names names;
            for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
                if (it->reachableAndPaired)
                    names.insert(it.key(), it->name);
            }
            return connection.send(message.createReply(QVariant::fromValue(names)));
        }
        if (path.startsWith(prefix) && message.member() == QLatin1String("hasPlugin")) {
            const Device device = devices.value(path.mid(prefix.size()));
            return connection.send(message.createReply(
                device.takesFiles && message.arguments().value(0).toString() == QLatin1String("kdeconnect_share")));
        }
        if (path.startsWith(prefix) && path.endsWith(QLatin1String("/share")) && message.member() == QLatin1String("shareUrls")) {
            if (refusesShares)
                return connection.send(message.createErrorReply(QStringLiteral("org.kde.kdeconnect.Failed"),
                                                                QStringLiteral("no link")));
            return connection.send(message.createReply());
        }
        return connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
    }
};

