// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SharingService.h"
#include "platform/linux/PopupMenu.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QStringList>

// Sends files to the user's paired phones and computers through the KDE Connect daemon on the
// session bus (its share plugin), or GSConnect where that runs instead. One reachable device gets
// them at once; several are offered in a small menu at the pointer; no daemon, or no reachable
// paired device that takes files, is no service. Every call is asynchronous and has a timeout;
// what goes wrong is a debug line.
class LinuxSharingService : public QObject, public SharingService
{
    Q_OBJECT
public:
    explicit LinuxSharingService(QObject *parent = nullptr);
    // Tests give their own bus and shorter timeouts.
    LinuxSharingService(const QDBusConnection &bus, int timeoutMs, QObject *parent = nullptr);
    ~LinuxSharingService() override;

    void perform(const QList<QUrl> &urls) override;

    // The menu of devices while it is up, for tests.
    PopupMenu *menu() const { return m_menu; }

    enum class Daemon { kdeConnect, gsConnect };
    struct Device {
        QString id;
        QString name;
        Daemon daemon;
    };

signals:
    // A menu of devices has been put up at the pointer.
    void menuShown();
    // Each outcome of a request, as its debug line says it.
    void reported(const QByteArray &line);

private:
    void askGsConnect(const QStringList &files);
    void devicesFound(const QList<Device> &devices, const QStringList &files);
    void offer(QList<Device> devices, const QStringList &files);
    void choose(const QList<Device> &devices, const QStringList &files);
    void send(const Device &device, const QStringList &files);
    void report(const QByteArray &line);

    QDBusConnection m_bus;
    int m_timeoutMs;
    bool m_debug;
    QPointer<PopupMenu> m_menu;
};
