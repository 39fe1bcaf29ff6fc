// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Screens.h"

#include <QRectF>
#include <QSizeF>
#include <memory>

// The chosen screen and the notch measured on it; the closed panel's frame and hover area.
// Rectangles are derived from the screen's frame at the moment of the call, never stored.
struct NotchGeometry {
    std::shared_ptr<const Screen> screen;
    QSizeF size;
    bool isRealNotch = false;

    // Measures the notch on `screen` (never null); screens without one get the 190 × 24 fallback.
    explicit NotchGeometry(std::shared_ptr<const Screen> screen);

    // The first screen with a camera notch, else the main screen, else none.
    static std::shared_ptr<const Screen> preferredScreen(const Screens &screens);

    // Where the panel hangs from: the screen's top edge, or without a camera notch the bottom
    // edge of a desktop panel that takes the top of the screen.
    double topEdge() const;
    // Centred on the screen's current frame and touching topEdge().
    QRectF notchRect() const;
    // The open card: at least 560 wide, 166 taller than the notch, hanging from topEdge().
    QRectF openFrame() const;
    // What the close animation shrinks to before the panel snaps back onto the notch.
    QRectF collapseFrame() const;

    static constexpr double minimumWidth = 100;
    static constexpr QSizeF fallbackSize{190, 24};
};
