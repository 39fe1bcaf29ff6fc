// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

// A tray host's view of the item's menu (com.canonical.dbusmenu): the top entries' labels and ids.
class TrayHost
{
public:
    TrayHost() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host"))) {}
    ~TrayHost() { QDBusConnection::disconnectFromBus(QStringLiteral("tray-host")); }

    QString menuPath(const QString &service)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        const QVariant menu = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
        return qvariant_cast<QDBusObjectPath>(menu).path();
    }

    // The id of the top entry with this label, or -1.
    int entry(const QString &service, const QString &label)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, menuPath(service), QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("GetLayout"));
        call << 0 << 1 << QStringList{QStringLiteral("label")};
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return -1;
        const QDBusArgument root = qvariant_cast<QDBusArgument>(reply.arguments().at(1));
        int id = 0;
        QVariantMap properties;
        root.beginStructure();
        root >> id >> properties;
        root.beginArray();
        int found = -1;
        while (!root.atEnd()) {
            QDBusVariant child;
            root >> child;
            const QDBusArgument node = qvariant_cast<QDBusArgument>(child.variant());
            int childId = 0;
            QVariantMap childProperties;
            node.beginStructure();
            node >> childId >> childProperties;
            node.endStructure();
            if (childProperties.value(QStringLiteral("label")).toString() == label)
                found = childId;
        }
        // Each begin has its end, or the reader behind it is never freed.
        root.endArray();
        root.endStructure();
        return found;
    }

    // A left click on the icon, as a host reports it (at a point on the screen).
    void activate(const QString &service, int x, int y)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call << x << y;
        m_bus.call(call, QDBus::Block, 5000);
    }

    // Chooses the entry as a host does when it is clicked.
    void click(const QString &service, int id)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, menuPath(service), QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("Event"));
        call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
        m_bus.call(call, QDBus::Block, 5000);
    }

private:
    QDBusConnection m_bus;
};
