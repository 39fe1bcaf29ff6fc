#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QDBusConnection;
class QLocalServer;

// Keeps Pellori to one process per user session. The first start owns the application id as a
// well-known name on the session bus and holds a lock in the runtime folder; a later start asks
// it to show itself and steps back. The lock with a local socket beside it works without a bus.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // runtimeDir: where the lock and the socket live; empty means the user's runtime folder.
    explicit SingleInstance(const QString &appId, const QString &runtimeDir = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the instance; false when another one runs and was asked to
    // show itself, and this one should exit.
    bool claim();

    // The D-Bus object path of the application id (com.example.App -> /com/example/App).
    static QString objectPath(const QString &appId);

signals:
    // Another start asked this instance to show itself.
    void activated();

private:
    friend class SingleInstanceAdaptor;
    bool takeLock();
    void listen();
    bool askOverBus(const QDBusConnection &bus) const;
    bool askOverSocket() const;

    QString m_appId;
    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    bool m_ownsName = false;
    std::unique_ptr<QLocalServer> m_server;
};
