// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyboardRelease.h"

#include <QVariant>
#include <QWindow>

namespace {
// A dynamic property on the window itself holds the mark, so it goes when the window does.
constexpr char kReleased[] = "_pellori_keyboard_released";
}

void KeyboardRelease::mark(QWindow *window)
{
    if (window)
        window->setProperty(kReleased, true);
}

bool KeyboardRelease::take(QWindow *window)
{
    if (!window || !window->property(kReleased).toBool())
        return false;
    forget(window);
    return true;
}

void KeyboardRelease::forget(QWindow *window)
{
    // Setting an invalid QVariant removes the dynamic property altogether.
    if (window)
        window->setProperty(kReleased, QVariant());
}
