// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Small file helpers for the tests of stored files.
namespace TestFiles {

// The whole file; empty when it cannot be read.
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file of that name in the folder, made or the test stops: what follows would fail for the wrong reason.
inline QString make(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes = "x")
{
    const QString path = dir.filePath(name);
    if (!write(path, bytes))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

// Every name in the folder, hidden ones and links included, sorted.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace TestFiles
