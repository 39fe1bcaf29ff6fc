#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where the program keeps its files, and the two ways it touches them.
namespace Storage {

// $XDG_DATA_HOME/Pellori/NAME (the temporary folder when there is none); creates the folder
// with mode 0700 and ignores every error.
QUrl url(const QString &name);

// Replaces the file in one step with mode 0600; false when anything failed (the old file stays).
bool writeAtomically(const QString &path, const QByteArray &bytes);

// Moves a file that exists but cannot be read out of the way, beside itself, under a name that
// says so. Returns the new path, or an empty string when there was nothing to move.
QString setAside(const QString &path);

// Reads a whole file; *exists tells a missing file from an empty or unreadable one.
QByteArray read(const QString &path, bool *exists);

} // namespace Storage
