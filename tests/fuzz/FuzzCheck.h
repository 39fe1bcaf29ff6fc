// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken round trip is a finding like a crash: say what differed and abort, so that libFuzzer
// keeps the input.
#define FUZZ_CHECK(condition, ...)                                                                  \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            QString detail;                                                                         \
            QDebug(&detail) << __VA_ARGS__;                                                         \
            std::fprintf(stderr, "check failed: %s\n%s\n", #condition, qUtf8Printable(detail));    \
            std::abort();                                                                           \
        }                                                                                           \
    } while (false)

// Fuzz bytes as UTF-16 text, every code unit allowed (lone surrogates included).
inline QString utf16Text(const uint8_t *data, size_t size)
{
    return QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
}

// A scratch folder for the targets that go through files: $PELLORI_FUZZ_SCRATCH (scripts/fuzz
// makes one on tmpfs and removes it), else one in the temporary folder, removed at exit.
inline QString scratchFolder()
{
    static const QString folder = [] {
        QString path = qEnvironmentVariable("PELLORI_FUZZ_SCRATCH");
        if (path.isEmpty()) {
            path = QDir::tempPath() + QStringLiteral("/pellori-fuzz-") + QString::number(QCoreApplication::applicationPid());
            std::atexit([] { QDir(scratchFolder()).removeRecursively(); });
        }
        path += QStringLiteral("/") + QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

// The scratch folder emptied, with the input written to NAME in it; returns the file's path.
inline QString inputFile(const QString &name, const QByteArray &bytes)
{
    QDir folder(scratchFolder());
    folder.removeRecursively();
    folder.mkpath(QStringLiteral("."));
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return file.fileName();
}
