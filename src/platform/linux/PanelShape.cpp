// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelShape.h"

#include <algorithm>
#include <cmath>

namespace PanelShape {

QRegion bottomRounded(const QRect &card, int radius)
{
    if (card.isEmpty())
        return {};
    const int r = std::min({radius, card.width() / 2, card.height() / 2});
    QRegion region(card.adjusted(0, 0, 0, -r));
    const double bottom = card.y() + card.height();
    for (int row = card.bottom() - r + 1; row <= card.bottom(); ++row) {
        // The corner runs from (right, bottom - r) to (right - r, bottom) with its control point on
        // the corner: y(t) = bottom - r (1 - t)², inset(t) = r t².
        const double centre = row + 0.5;
        const double t = 1 - std::sqrt(std::clamp((bottom - centre) / r, 0.0, 1.0));
        const int inset = int(std::lround(r * t * t));
        if (card.width() > 2 * inset)
            region += QRect(card.x() + inset, row, card.width() - 2 * inset, 1);
    }
    return region;
}

QRegion bounding(const Face &face, const QRect &window)
{
    const QRect frame = face.frame.intersected(window);
    if (face.shows == Shows::frame)
        return QRegion(frame);
    if (face.shows == Shows::strip) {
        // Centred at the top of the frame, as the closed strip is.
        const int width = std::min(face.notch.width(), frame.width());
        const QRect strip(frame.x() + (frame.width() - width) / 2, frame.y(), width,
                          std::min(face.notch.height(), frame.height()));
        return QRegion(strip.intersected(frame));
    }
    if (face.composited)
        return QRegion(face.frame.adjusted(-shadowSide, 0, shadowSide, 0).intersected(window));
    const QRect card = face.frame.adjusted(0, 0, 0, -shadowBelow);
    return bottomRounded(card, cardRadius).intersected(window);
}

QRegion input(const Face &face, const QRect &window)
{
    const int margin = face.shows == Shows::strip ? 0 : face.hoverMargin;
    return QRegion(face.frame.adjusted(-margin, -margin, margin, margin).intersected(window));
}

} // namespace PanelShape
