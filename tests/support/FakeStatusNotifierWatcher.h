// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

// The desktop's tray host, as far as a tray icon needs one: it owns org.kde.StatusNotifierWatcher,
// reports that a host is there and records who registered. Runs on a thread and a connection of
// its own, so the main thread can make blocking calls to it (Qt does, when it looks for a tray).
class FakeStatusNotifierWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

public slots:
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message)
    {
        // An item may register by object path; then its bus name is the caller's.
        const QString name = service.startsWith(QLatin1Char('/')) ? message.service() : service;
        {
            QMutexLocker lock(&m_mutex);
            m_items << name;
        }
        emit StatusNotifierItemRegistered(name);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

// Starts the watcher on its thread and returns once it owns its name on the session bus.
class FakeStatusNotifierWatcherThread : public QThread
{
public:
    ~FakeStatusNotifierWatcherThread() override
    {
        quit();
        wait();
    }
    bool start()
    {
        QThread::start();
        m_ready.acquire();
        return m_registered;
    }
    QStringList items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_watcher ? m_watcher->items() : QStringList();
    }

protected:
    void run() override
    {
        const QString connectionName = QStringLiteral("fake-status-notifier-watcher");
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
            FakeStatusNotifierWatcher watcher;
            m_registered = bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                                  | QDBusConnection::ExportAllProperties)
                           && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            {
                QMutexLocker lock(&m_mutex);
                m_watcher = &watcher;
            }
            m_ready.release();
            exec();
            QMutexLocker lock(&m_mutex);
            m_watcher = nullptr;
        }
        QDBusConnection::disconnectFromBus(connectionName);
    }

private:
    mutable QMutex m_mutex;
    FakeStatusNotifierWatcher *m_watcher = nullptr;
    QSemaphore m_ready;
    bool m_registered = false;
};
