#include "SingleInstance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QVariantMap>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// How long a later start waits for the first one to take its request.
constexpr int kAskTimeoutMs = 800;
constexpr char kActivate[] = "activate\n";

} // namespace

// The freedesktop interface for single-instance applications, on the application id's path.
class SingleInstanceAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit SingleInstanceAdaptor(SingleInstance *owner)
        : QDBusAbstractAdaptor(owner)
        , m_owner(owner)
    {
    }

public slots:
    void Activate(const QVariantMap &) { emit m_owner->activated(); }
    void Open(const QStringList &, const QVariantMap &) { emit m_owner->activated(); }
    void ActivateAction(const QString &, const QVariantList &, const QVariantMap &) {}

private:
    SingleInstance *m_owner;
};

SingleInstance::SingleInstance(const QString &appId, const QString &runtimeDir, QObject *parent)
    : QObject(parent)
    , m_appId(appId)
{
    const QString dir =
        runtimeDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : runtimeDir;
    m_lockPath = dir + QLatin1Char('/') + appId + QStringLiteral(".lock");
    m_socketPath = dir + QLatin1Char('/') + appId + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance()
{
    if (m_ownsName)
        QDBusConnection::sessionBus().unregisterService(m_appId);
    m_server.reset();
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

QString SingleInstance::objectPath(const QString &appId)
{
    QString path = QLatin1Char('/') + appId;
    return path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
}

bool SingleInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The object first, so that it answers as soon as the name is ours.
        new SingleInstanceAdaptor(this);
        bus.registerObject(objectPath(m_appId), this);
        // The bus decides between two starts at the same moment: only one gets the name.
        const auto reply = bus.interface()->registerService(m_appId, QDBusConnectionInterface::DontQueueService,
                                                            QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
            bus.unregisterObject(objectPath(m_appId));
            askOverBus(bus);
            return false;
        }
        m_ownsName = true;
    }
    // Also without a bus, and so that a start that has none finds this one too.
    if (!takeLock()) {
        askOverSocket();
        if (m_ownsName) {
            bus.unregisterObject(objectPath(m_appId));
            bus.unregisterService(m_appId);
            m_ownsName = false;
        }
        return false;
    }
    listen();
    return true;
}

bool SingleInstance::takeLock()
{
    QDir().mkpath(QFileInfo(m_lockPath).path());
    m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A folder that cannot hold the lock leaves nothing to guard against: run.
    if (m_lockFd < 0)
        return true;
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        return true;
    ::close(m_lockFd);
    m_lockFd = -1;
    return false;
}

void SingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, a socket left here is one that a vanished instance did not remove.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath))
        return;
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                if (peer->readLine(64) == kActivate)
                    emit activated();
                peer->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::askOverBus(const QDBusConnection &bus) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_appId, objectPath(m_appId),
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("Activate"));
    call << QVariantMap();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAskTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // No answer over the bus (an owner still busy starting, or one without the object): the socket.
    return askOverSocket();
}

bool SingleInstance::askOverSocket() const
{
    // The first instance may hold the lock a moment before it listens.
    const QDeadlineTimer deadline(kAskTimeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        socket.abort();
        QThread::msleep(20);
    }
    socket.write(kActivate);
    return socket.waitForBytesWritten(int(deadline.remainingTime()));
}

#include "SingleInstance.moc"
