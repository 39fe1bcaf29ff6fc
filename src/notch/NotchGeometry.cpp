/*
 * Turns a screen's safe-area inset and the two areas beside its camera into a notch size, then
 * derives rectangles from that size. The constructor fixes the size once, while each rectangle
 * call reads the screen's frame again, so a moved screen shifts the results but a changed notch
 * needs a new object.
 */
#include "NotchGeometry.h"

#include <algorithm>

namespace {

double widthOf(const std::optional<QRectF> &area) { return area ? area->width() : 0.0; }

// Centred on the frame and hanging from its top edge (y grows upward, so max-y is the top).
QRectF hangingFromTop(const QRectF &frame, double width, double height)
{
    const double midX = frame.x() + frame.width() / 2;
    const double maxY = frame.y() + frame.height();
    return QRectF(midX - width / 2, maxY - height, width, height);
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

QRectF NotchGeometry::notchRect() const { return hangingFromTop(screen->frame(), size.width(), size.height()); }

QRectF NotchGeometry::openFrame() const
{
    return hangingFromTop(screen->frame(), openWidth(size), size.height() + 166);
}

QRectF NotchGeometry::collapseFrame() const
{
    return hangingFromTop(screen->frame(), openWidth(size), size.height() + 16);
}
