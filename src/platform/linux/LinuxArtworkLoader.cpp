// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxArtworkLoader.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <memory>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Kernel views and device nodes: never covers, and some of them never end or block on read.
bool isSystemPath(const QByteArray &path)
{
    for (const char *root : {"/proc", "/sys", "/dev"}) {
        const QByteArray prefix(root);
        if (path == prefix || path.startsWith(prefix + '/'))
            return true;
    }
    return false;
}

// Opens a path that realpath() gave, refusing it if a component has become a link since.
int openResolved(const char *path)
{
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    open_how how{};
    how.flags = flags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS)
        return int(fd);
    return ::open(path, flags); // kernels before 5.6: the last component is still never a link
}

} // namespace

LinuxArtworkLoader::LinuxArtworkLoader(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

QUrl LinuxArtworkLoader::fetchAddress(const QUrl &reported)
{
    const QString imagePath = QStringLiteral("/image/");
    if (reported.host().compare(QLatin1String("open.spotify.com"), Qt::CaseInsensitive) == 0
        && reported.path().startsWith(imagePath)) {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(QStringLiteral("i.scdn.co"));
        url.setPath(reported.path());
        url.setQuery(reported.query());
        return url;
    }
    return reported;
}

std::optional<QByteArray> LinuxArtworkLoader::readLocalFile(const QString &path)
{
    char resolved[PATH_MAX];
    if (!QFileInfo(path).isAbsolute() || !::realpath(QFile::encodeName(path).constData(), resolved)
        || isSystemPath(resolved))
        return std::nullopt;
    const int fd = openResolved(resolved);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct stat status{};
    struct statfs filesystem{};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maximumBytes
        && ::fstatfs(fd, &filesystem) == 0 && filesystem.f_type != PROC_SUPER_MAGIC
        && filesystem.f_type != SYSFS_MAGIC) {
        // The file may grow while it is read: one byte more than the cap tells.
        QByteArray data(qsizetype(status.st_size) + 1, Qt::Uninitialized);
        qsizetype size = 0;
        bool failed = false;
        while (size < data.size()) {
            const ssize_t n = ::read(fd, data.data() + size, size_t(data.size() - size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            size += n;
            if (size == data.size() && size <= maximumBytes)
                data.resize(std::min<qsizetype>(maximumBytes + 1, data.size() + chunkBytes));
        }
        if (!failed && size > 0 && size <= maximumBytes) {
            data.truncate(size);
            result = std::move(data);
        }
    }
    ::close(fd);
    return result;
}

std::optional<QByteArray> LinuxArtworkLoader::decodeDataUrl(const QUrl &url)
{
    // data:image/png;base64,AAAA: the type and its parameters before the first comma.
    const QByteArray text = url.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = text.indexOf(',');
    if (comma < 0 || text.size() - comma - 1 > (maximumBytes + 2) / 3 * 4 + 4)
        return std::nullopt;
    const QList<QByteArray> header = text.first(comma).split(';');
    if (!header.first().toLower().startsWith("image/") || header.last().toLower() != "base64")
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromPercentEncoding(text.mid(comma + 1)),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > maximumBytes)
        return std::nullopt;
    return decoded.decoded;
}

void LinuxArtworkLoader::load(const QUrl &reported, Done done)
{
    const QUrl url = fetchAddress(reported);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && scheme == QLatin1String("file")
        && (url.host().isEmpty() || url.host() == QLatin1String("localhost"))) {
        QUrl local = url;
        local.setHost(QString()); // file://localhost/x is /x, not a share named localhost
        loadOffThread([path = local.toLocalFile()] { return readLocalFile(path); }, std::move(done));
        return;
    }
    if (url.isValid() && scheme == QLatin1String("data")) {
        loadOffThread([url] { return decodeDataUrl(url); }, std::move(done));
        return;
    }
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        QMetaObject::invokeMethod(this, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    loadHttp(url, std::move(done));
}

void LinuxArtworkLoader::loadOffThread(std::function<std::optional<QByteArray>()> work, Done done)
{
    // The answer goes through the application object: the pool thread never touches this loader,
    // and an answer that finds the loader gone is dropped, as a download's would be.
    QPointer<LinuxArtworkLoader> self(this);
    QThreadPool::globalInstance()->start([self, work = std::move(work), done = std::move(done)]() mutable {
        std::optional<QByteArray> data = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), done = std::move(done), data = std::move(data)]() mutable {
                if (self)
                    done(std::move(data));
            },
            Qt::QueuedConnection);
    });
}

void LinuxArtworkLoader::loadHttp(const QUrl &url, Done done)
{
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    QNetworkReply *reply = m_network->get(request);
    // The network thread stops reading while this much waits for us, so a body without a
    // Content-Length cannot pile up beyond the cap before we see it.
    reply->setReadBufferSize(chunkBytes);

    struct State {
        bool refused = false; // too large or too slow: what came is not the image
        QByteArray data;
        std::unique_ptr<ClockTimer> deadline;
    };
    auto state = std::make_shared<State>();
    QPointer<QNetworkReply> weakReply(reply);
    // Weak: the deadline belongs to the state and must not keep it alive.
    auto refuse = [weak = std::weak_ptr<State>(state), weakReply] {
        if (auto state = weak.lock()) {
            state->refused = true;
            state->data.clear();
        }
        if (weakReply)
            weakReply->abort();
    };
    state->deadline = m_clock.singleShot(timeoutSeconds, refuse);
    // Takes what has come so far; false once the body is past the cap.
    auto take = [reply, state, refuse] {
        if (state->refused)
            return false;
        while (reply->bytesAvailable() > 0) {
            state->data += reply->read(chunkBytes);
            if (state->data.size() > maximumBytes) {
                refuse();
                return false;
            }
        }
        return true;
    };

    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && length > maximumBytes)
            refuse();
    });
    connect(reply, &QNetworkReply::readyRead, reply, take);
    connect(reply, &QNetworkReply::finished, this, [reply, state, done = std::move(done), take] {
        state->deadline.reset();
        reply->deleteLater();
        // An HTTP answer carries its body whatever its status; a broken transfer carries nothing.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        const QNetworkReply::NetworkError error = reply->error();
        const bool transportFailed = error != QNetworkReply::NoError
            && !(error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
            && !(error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
        if (!take() || !answered || transportFailed || state->data.isEmpty()) {
            done(std::nullopt);
            return;
        }
        done(std::move(state->data));
    });
}
