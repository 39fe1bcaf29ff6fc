// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWindow;

// A panel that hands the keyboard back to the compositor itself loses the focus as if the user
// had clicked elsewhere. It marks the window first, so that loss is not taken for a click.
namespace KeyboardRelease {
void mark(QWindow *window);
// True once after a mark; a window that gains the focus again forgets it.
bool take(QWindow *window);
void forget(QWindow *window);
} // namespace KeyboardRelease
