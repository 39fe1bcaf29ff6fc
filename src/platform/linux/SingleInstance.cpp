// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"

#include "platform/Clock.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QVariantMap>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long a later start waits for the first one to take its request.
constexpr int kAskTimeoutMs = 800;
constexpr char kActivate[] = "activate\n";

bool debugEnabled() { return std::getenv("PELLORI_DEBUG") != nullptr; }

// A folder no one else can put a file into or read from: not a link, ours, 0700.
bool isPrivateFolder(const QString &path)
{
    struct stat st = {};
    return !path.isEmpty() && QDir::isAbsolutePath(path)
        && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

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

struct SingleInstance::Peer
{
    QLocalSocket *socket = nullptr;
    std::unique_ptr<ClockTimer> deadline;
};

SingleInstance::SingleInstance(Clock &clock, const QString &appId, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_appId(appId)
{
    if (!folder.isEmpty()) {
        m_lockPath = folder + QLatin1Char('/') + appId + QStringLiteral(".lock");
        m_socketPath = folder + QLatin1Char('/') + appId + QStringLiteral(".socket");
    }
}

SingleInstance::~SingleInstance()
{
    if (m_ownsName)
        QDBusConnection::sessionBus().unregisterService(m_appId);
    // Each socket first: one closing would call back into a half-destroyed object.
    for (const auto &peer : m_peers) {
        peer->socket->disconnect(this);
        delete peer->socket;
    }
    m_peers.clear();
    m_notifier.reset();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

QString SingleInstance::objectPath(const QString &appId)
{
    QString path = QLatin1Char('/') + appId;
    return path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
}

QString SingleInstance::guardFolder(const QString &runtimeFolder, const QString &ownCacheFolder)
{
    // Cleaned, so that a trailing slash cannot make lstat() follow a link.
    QString runtime = runtimeFolder.isEmpty() ? QString() : QDir::cleanPath(runtimeFolder);
    if (isPrivateFolder(runtime))
        return runtime;
    const QString own = ownCacheFolder.isEmpty() ? QString() : QDir::cleanPath(ownCacheFolder);
    if (own.isEmpty() || !QDir::isAbsolutePath(own))
        return {};
    QDir().mkpath(QFileInfo(own).path());
    const QByteArray path = QFile::encodeName(own);
    ::mkdir(path.constData(), 0700);
    // Ours but made with another mode (an umask, an older copy): ours to tighten. A link or a
    // folder of someone else's is left alone.
    struct stat st = {};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 07777) != 0700)
        ::chmod(path.constData(), 0700);
    return isPrivateFolder(own) ? own : QString();
}

QString SingleInstance::defaultFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return guardFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                       cache.isEmpty() ? QString() : cache + QStringLiteral("/Pellori"));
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
    switch (takeLock()) {
    case Lock::taken:
        listen();
        return true;
    case Lock::held:
        askOverSocket();
        if (m_ownsName) {
            bus.unregisterObject(objectPath(m_appId));
            bus.unregisterService(m_appId);
            m_ownsName = false;
        }
        return false;
    case Lock::unavailable:
        break;
    }
    // The name alone still keeps other starts on this bus away; with nothing at all, another
    // instance may be running unseen, and two would write the same files.
    if (debugEnabled())
        qDebug("no instance lock: %s", m_lockPath.isEmpty() ? "no private folder for it" : qPrintable(m_lockPath));
    return m_ownsName;
}

SingleInstance::Lock SingleInstance::takeLock()
{
    if (m_lockPath.isEmpty())
        return Lock::unavailable;
    m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return Lock::unavailable;
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        return Lock::taken;
    const Lock result = errno == EWOULDBLOCK ? Lock::held : Lock::unavailable;
    ::close(m_lockFd);
    m_lockFd = -1;
    return result;
}

// A listener of our own rather than QLocalServer, which closes for good (and removes its
// socket) on the first accept that fails, as one does when the descriptors run out.
void SingleInstance::listen()
{
    m_notifier.reset();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    const QByteArray path = QFile::encodeName(m_socketPath);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // Holding the lock, a socket left here is one that a vanished instance did not remove.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || ::chmod(path.constData(), 0600) != 0 || ::listen(fd, 32) != 0) {
        ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    m_notifier->setEnabled(int(m_peers.size()) < kMaxPeers);
}

void SingleInstance::acceptPending()
{
    while (int(m_peers.size()) < kMaxPeers) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            switch (errno) {
            case EAGAIN:
            case EINTR:
            case ECONNABORTED:
                return;
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                // The connection waits in the queue; accepting again at once would spin.
                pauseAccepting(false);
                return;
            default:
                // The listening socket itself is broken: make a new one.
                pauseAccepting(true);
                return;
            }
        }
        auto peer = std::make_unique<Peer>();
        peer->socket = new QLocalSocket(this);
        if (!peer->socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadOnly)) {
            ::close(fd);
            delete peer->socket;
            continue;
        }
        QLocalSocket *socket = peer->socket;
        // Qt stops reading once this much waits, so a peer that never ends its line costs no more.
        socket->setReadBufferSize(kMaxLine);
        peer->deadline = m_clock.singleShot(kPeerTimeout, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->canReadLine()) {
                const bool activate = socket->readLine(kMaxLine) == kActivate;
                drop(socket);
                if (activate)
                    emit activated();
            } else if (socket->bytesAvailable() >= kMaxLine) {
                drop(socket);
            }
        });
        m_peers.push_back(std::move(peer));
    }
    // Full: the rest wait in the queue until a peer is done.
    m_notifier->setEnabled(false);
}

void SingleInstance::pauseAccepting(bool reopen)
{
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_retry = m_clock.singleShot(kAcceptRetry, [this, reopen] {
        if (reopen || !m_notifier)
            listen();
        else
            m_notifier->setEnabled(int(m_peers.size()) < kMaxPeers);
    });
}

void SingleInstance::drop(QLocalSocket *socket)
{
    const auto it = std::find_if(m_peers.begin(), m_peers.end(),
                                 [socket](const std::unique_ptr<Peer> &peer) { return peer->socket == socket; });
    if (it == m_peers.end())
        return;
    m_peers.erase(it);
    socket->disconnect(this);
    socket->abort();
    // Called from the socket's own signals.
    socket->deleteLater();
    if (m_notifier && !(m_retry && m_retry->isActive()))
        m_notifier->setEnabled(true);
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
