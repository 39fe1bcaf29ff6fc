// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotchGeometry.h"

#include <algorithm>

namespace {

double widthOf(const std::optional<QRectF> &area) { return area ? area->width() : 0.0; }

// Centred on the frame and hanging from `top` (y grows upward, so the top is a max-y).
QRectF hangingFrom(const QRectF &frame, double top, double width, double height)
{
    const double midX = frame.x() + frame.width() / 2;
    return QRectF(midX - width / 2, top - height, width, height);
}

// A 190 wide notch gives max(390, 560) = 560; the notch's own width counts only above 360.
double openWidth(const QSizeF &notch) { return std::max(notch.width() + 200, 560.0); }

} // namespace

NotchGeometry::NotchGeometry(std::shared_ptr<const Screen> s)
    : screen(std::move(s))
    , size(fallbackSize)
{
    const double left = widthOf(screen->auxiliaryTopLeftArea());
    const double right = widthOf(screen->auxiliaryTopRightArea());
    const double top = screen->safeAreaTopInset();
    // All three measurements must be positive, otherwise the fallback size stays. A 1500 wide
    // frame with side areas of 650 each leaves a notch of 200.
    if (top > 0 && left > 0 && right > 0) {
        double width = screen->frame().width() - left - right;
        if (width <= minimumWidth)
            width = minimumWidth;
        size = QSizeF(width, top);
        isRealNotch = true;
    }
}

std::shared_ptr<const Screen> NotchGeometry::preferredScreen(const Screens &screens)
{
    for (const auto &s : screens.screens())
        if (s && s->safeAreaTopInset() > 0)
            return s;
    return screens.mainScreen();
}

// A desktop panel's items along the top edge (a clock, a menu) stay reachable: the strip hangs
// below it, where the top centre is free. The camera housing is where it is.
double NotchGeometry::topEdge() const
{
    const QRectF frame = screen->frame();
    const double top = frame.y() + frame.height();
    const double panel = isRealNotch ? 0 : screen->topPanelHeight();
    // A work area that starts halfway down the screen is no top panel.
    if (panel <= 0 || panel >= frame.height() / 2)
        return top;
    return top - panel;
}

QRectF NotchGeometry::notchRect() const
{
    return hangingFrom(screen->frame(), topEdge(), size.width(), size.height());
}

QRectF NotchGeometry::openFrame() const
{
    return hangingFrom(screen->frame(), topEdge(), openWidth(size), size.height() + 166);
}

QRectF NotchGeometry::collapseFrame() const
{
    return hangingFrom(screen->frame(), topEdge(), openWidth(size), size.height() + 16);
}
