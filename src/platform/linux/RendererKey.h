// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// What decides which OpenGL renderer this program would get, in a few lines of text: the display
// (its kind, and for X its server and whether it offers direct rendering), the GPUs the kernel
// lists, the GL libraries on disk and the variables that steer them. A renderer measured under
// one key holds while the key does. Costs a few small file reads and one X round trip.
namespace RendererKey {

QByteArray current();

// The parts that come from files, read under `root` (a test's fixture; "/" for the machine).
QByteArray fromFiles(const QString &root, const QString &libraryFolder);

} // namespace RendererKey
