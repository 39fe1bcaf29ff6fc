// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Chooses Qt Quick's scene graph before the first window. OpenGL that would run on a CPU
// rasteriser (llvmpipe, softpipe, swrast) costs more memory and time than Qt Quick's own
// software renderer for the same pictures, so the software backend runs then; a real GPU keeps
// OpenGL. QT_QUICK_BACKEND or QSG_RHI_BACKEND set by the user win. Call after the application
// object exists.
namespace GraphicsBackend {

enum class Choice { software, hardware, user };

// Decides and applies; returns what it chose. The renderer is read in a copy of this program
// given a random token twice: in PELLORI_GL_PROBE and on its standard input. Its answer is kept
// in the cache folder under the key of what decides it, so later starts skip the copy.
Choice choose();

// The renderer kept at `path` for `key`; none when the file is missing, unreadable or of
// another key. An empty renderer (no OpenGL) is an answer too.
std::optional<QByteArray> cachedRenderer(const QString &path, const QByteArray &key);
void storeRenderer(const QString &path, const QByteArray &key, const QByteArray &renderer);

// In that copy, prints the renderer and exits; elsewhere (PELLORI_GL_PROBE absent, or set by
// anyone else) does nothing. Call it first thing
// after the application object: the copy must not go on to meet the running instance.
void answerProbe();

// The decision alone, from the OpenGL renderer's name ("" when there is no OpenGL).
Choice choiceFor(const char *renderer, bool userChose);

} // namespace GraphicsBackend
