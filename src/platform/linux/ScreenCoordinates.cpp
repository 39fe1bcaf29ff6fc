// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace ScreenCoordinates {

namespace {
// Qt's QRect::bottom() is the last row; the edge below it is y + height.
qreal bottomEdge(const QRect &primary) { return qreal(primary.y()) + primary.height(); }
} // namespace

// Flips y about the primary screen's lower edge and measures to the rectangle's bottom: on a
// 1920x1080 primary at 0,0, y 50 with height 300 gives 1080 - 350 = 730.
QRectF fromQt(const QRectF &rect, const QRect &primary)
{
    return QRectF(rect.x() - primary.x(), bottomEdge(primary) - (rect.y() + rect.height()), rect.width(),
                  rect.height());
}

// The y flip is its own inverse (730 with height 300 gives 50 again), so only the sign of x
// differs from fromQt().
QRectF toQt(const QRectF &rect, const QRect &primary)
{
    return QRectF(rect.x() + primary.x(), bottomEdge(primary) - (rect.y() + rect.height()), rect.width(),
                  rect.height());
}

QPointF pointFromQt(const QPointF &point, const QRect &primary, qreal pixel)
{
    // On a 1080 high primary, row 0 becomes 1079 and row 1079 becomes 0; with no height, row 0
    // would land on 1080, outside the frame.
    return fromQt(QRectF(point, QSizeF(0, pixel)), primary).topLeft();
}

QPointF pointToQt(const QPointF &point, const QRect &primary, qreal pixel)
{
    return toQt(QRectF(point, QSizeF(0, pixel)), primary).topLeft();
}

QRect primaryGeometry()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    // The empty rectangle puts the edge at 0, so y is still flipped.
    return primary ? primary->geometry() : QRect();
}

QRectF fromQt(const QRectF &rect) { return fromQt(rect, primaryGeometry()); }
QRectF toQt(const QRectF &rect) { return toQt(rect, primaryGeometry()); }
QPointF pointFromQt(const QPointF &point, qreal pixel) { return pointFromQt(point, primaryGeometry(), pixel); }
QPointF pointToQt(const QPointF &point, qreal pixel) { return pointToQt(point, primaryGeometry(), pixel); }

QRect toQtPixels(const QRectF &rect)
{
    const QRectF r = toQt(rect);
    // Edges are rounded, not the size: 100 wide at 10.4 spans 10 to 110, at 10.6 it spans 11 to
    // 111.
    const int left = int(std::lround(r.left()));
    const int top = int(std::lround(r.top()));
    const int right = int(std::lround(r.left() + r.width()));
    const int bottom = int(std::lround(r.top() + r.height()));
    return QRect(left, top, right - left, bottom - top);
}

} // namespace ScreenCoordinates
