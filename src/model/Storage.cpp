// SPDX-License-Identifier: GPL-3.0-or-later
#include "Storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Storage {

namespace {

// What a save writes first, beside the file: NAME.saving-XXXXXX.
const QByteArray temporaryInfix = QByteArrayLiteral(".saving-");
constexpr int temporaryRandom = 6;

bool isPrivateFolder(const QByteArray &path)
{
    struct stat st{};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700;
}

// The folder and every missing one above it, 0700 whatever the umask; an existing folder of ours
// is narrowed to 0700 as well, since others may have been able to look into it.
void makePrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != '/')
            continue;
        const QByteArray part = path.left(i);
        if (::mkdir(part.constData(), 0700) == 0)
            ::chmod(part.constData(), 0700);
    }
    if (!isPrivateFolder(path))
        ::chmod(path.constData(), 0700);
}

QUrl urlIn(QStandardPaths::StandardLocation location, const QString &name)
{
    QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString folder = base + QStringLiteral("/Pellori");
    makePrivateFolder(folder);
    return QUrl::fromLocalFile(folder + QLatin1Char('/') + name);
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Makes the rename itself last through a power cut; the file is whole either way.
void syncFolder(const QByteArray &file)
{
    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? file.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A save that was killed leaves its copy behind; nothing else has the name.
void removeStaleTemporaries(const QByteArray &file)
{
    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? file.left(slash + 1) : QByteArray("./");
    const QByteArray prefix = file.mid(slash + 1) + temporaryInfix;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() == prefix.size() + temporaryRandom && name.startsWith(prefix))
            ::unlink((folder + name).constData());
    }
    ::closedir(dir);
}

} // namespace

QUrl url(const QString &name)
{
    return urlIn(QStandardPaths::GenericDataLocation, name);
}

QUrl configUrl(const QString &name)
{
    return urlIn(QStandardPaths::GenericConfigLocation, name);
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + temporaryInfix + QByteArray(temporaryRandom, 'X');
    // mkostemp creates the file 0600 (or narrower, by the umask) before a byte is in it.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Buffered writers report a full disk only when they flush, or not at all: write it
    // unbuffered and believe nothing that fsync has not confirmed.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // rename() replaces a symlink in the file's place instead of writing to where it points.
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    syncFolder(target);
    return true;
}

QString setAside(const QString &path)
{
    const QByteArray from = QFile::encodeName(path);
    struct stat st{};
    if (::lstat(from.constData(), &st) != 0)
        return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; ::lstat(QFile::encodeName(target).constData(), &st) == 0; ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    // rename() moves a symlink itself, also one that points nowhere.
    return ::rename(from.constData(), QFile::encodeName(target).constData()) == 0 ? target : QString();
}

Loaded load(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    removeStaleTemporaries(name);

    Loaded result;
    struct stat st{};
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            result.found = Loaded::Found::unreadable;
        return result;
    }
    result.found = Loaded::Found::unreadable;
    if (!S_ISREG(st.st_mode))
        return result;
    // O_NOFOLLOW and O_NONBLOCK: what was checked above may have been swapped for a link or a pipe.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return result;
    QByteArray bytes;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && (st.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
    if (ok)
        bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    if (ok) {
        result.found = Loaded::Found::file;
        result.bytes = std::move(bytes);
    }
    return result;
}

} // namespace Storage
