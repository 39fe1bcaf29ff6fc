#pragma once

// Chooses Qt Quick's scene graph before the first window. OpenGL that would run on a CPU
// rasteriser (llvmpipe, softpipe, swrast) costs more memory and time than Qt Quick's own
// software renderer for the same pictures, so the software backend runs then; a real GPU keeps
// OpenGL. QT_QUICK_BACKEND or QSG_RHI_BACKEND set by the user win. Call after the application
// object exists.
namespace GraphicsBackend {

enum class Choice { software, hardware, user };

// Decides and applies; returns what it chose. The renderer is read in a copy of this program
// given a random token twice: in PELLORI_GL_PROBE and on its standard input.
Choice choose();

// In that copy, prints the renderer and exits; elsewhere (PELLORI_GL_PROBE absent, or set by
// anyone else) does nothing. Call it first thing
// after the application object: the copy must not go on to meet the running instance.
void answerProbe();

// The decision alone, from the OpenGL renderer's name ("" when there is no OpenGL).
Choice choiceFor(const char *renderer, bool userChose);

} // namespace GraphicsBackend
