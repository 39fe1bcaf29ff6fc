// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where the program keeps its files, and the only ways it touches them. Every function is safe
// to call from any thread.
namespace Storage {

// $XDG_DATA_HOME/Pellori/NAME (the temporary folder when there is none). Makes the folder, and
// any missing folder above it, with mode 0700, sets an existing one to 0700, and ignores every
// error.
QUrl url(const QString &name);
// $XDG_CONFIG_HOME/Pellori/NAME, the same way.
QUrl configUrl(const QString &name);

// Replaces the file in one step with a real file of mode 0600; a symlink in its place is replaced,
// never followed. The copy written first is 0600 from the start and sits beside the file; every
// write, the fsync and the rename are checked. False when anything failed: the old file stays and
// no temporary is left.
bool writeAtomically(const QString &path, const QByteArray &bytes);

// Moves whatever is at `path` (a file, a folder, a symlink, also a dangling one) out of the way,
// beside itself, under a name that says so. Returns the new path, or an empty string when there
// was nothing to move or it could not be moved.
QString setAside(const QString &path);

// What a store finds when it loads its file.
struct Loaded {
    enum class Found {
        nothing,    // no file: a first start
        unreadable, // something is there that cannot be read as a file: set it aside
        file,       // a regular file, read whole into `bytes`
    };
    Found found = Found::nothing;
    QByteArray bytes;
};

// Reads the file a store loads from. First removes the temporaries that interrupted saves of it
// left behind. A symlink is not followed, and it, a folder, a pipe or a file the user may not
// read is unreadable. A readable file is set to mode 0600.
Loaded load(const QString &path);

} // namespace Storage
