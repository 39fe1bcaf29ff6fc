/*
 * Finds the place for the program's files and reads, replaces or moves them aside there. No state
 * is kept between calls: url() yields a location, and the other functions work on whatever path
 * they are given.
 */
#include "Storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Storage {

QUrl url(const QString &name)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString folder = base + QStringLiteral("/Pellori");
    QDir dir(folder);
    if (!dir.exists()) {
        QDir().mkpath(base);
        // mkdir creates one level only, so mkpath has to make the parents first. The owner-only
        // mode applies just to a folder created here; an existing one keeps its own.
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return QUrl::fromLocalFile(folder + QLatin1Char('/') + name);
}

bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // After cancelWriting, commit discards the temporary file and leaves the target as it was.
        file.cancelWriting();
        file.commit();
        return false;
    }
    // Set before the commit, so the file already has its mode when it appears under the final
    // name.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file.commit();
}

QString setAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    // A second file set aside within the same second gets "-2", the next "-3".
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

QByteArray read(const QString &path, bool *exists)
{
    QFile file(path);
    const bool present = file.exists();
    if (exists)
        *exists = present;
    if (!present || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace Storage
