// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class Clock;
class ClockTimer;
class QDBusConnection;
class QLocalSocket;
class QSocketNotifier;

// Keeps Pellori to one process per user session. The first start owns the application id as a
// well-known name on the session bus and holds a lock in a folder of the user's alone; a later start
// asks it to show itself and steps back. The lock with a local socket beside it works without a bus.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // folder: where the lock and the socket live (see guardFolder()); empty: no lock, the bus alone.
    SingleInstance(Clock &clock, const QString &appId, const QString &folder = defaultFolder(),
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the instance; false when another one runs and was asked to
    // show itself, or when nothing could be claimed (no bus name, no lock), and this one should exit.
    bool claim();

    // The D-Bus object path of the application id (com.example.App -> /com/example/App).
    static QString objectPath(const QString &appId);

    // The folder for the lock: the runtime folder when it is this user's alone (a folder, not a
    // link, owned by this user, mode 0700), else `ownCacheFolder`, made and kept 0700 when it can
    // be; empty when neither can be had.
    static QString guardFolder(const QString &runtimeFolder, const QString &ownCacheFolder);
    // guardFolder() of $XDG_RUNTIME_DIR and a folder of the program's under the user's cache.
    static QString defaultFolder();

    // A connection must send its line within this long; a few are served at a time, a line is short.
    static constexpr double kPeerTimeout = 1.0;
    static constexpr int kMaxPeers = 4;
    static constexpr int kMaxLine = 4096;
    // After an accept that failed for want of descriptors or memory.
    static constexpr double kAcceptRetry = 0.1;

signals:
    // Another start asked this instance to show itself.
    void activated();

private:
    friend class SingleInstanceAdaptor;
    struct Peer;
    enum class Lock { taken, held, unavailable };
    Lock takeLock();
    void listen();
    void acceptPending();
    void pauseAccepting(bool reopen);
    void drop(QLocalSocket *socket);
    bool askOverBus(const QDBusConnection &bus) const;
    bool askOverSocket() const;

    Clock &m_clock;
    QString m_appId;
    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    bool m_ownsName = false;
    int m_listenFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<ClockTimer> m_retry;
    std::vector<std::unique_ptr<Peer>> m_peers;
};
