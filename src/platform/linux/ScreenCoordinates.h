// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>

// Conversions between Qt's desktop coordinates (logical pixels, origin top left, y down) and the
// program's global coordinates (points, origin at the bottom left of the primary screen, y up).
namespace ScreenCoordinates {

// `primary` is the primary screen's geometry in Qt coordinates.
QRectF fromQt(const QRectF &rect, const QRect &primary);
QRectF toQt(const QRectF &rect, const QRect &primary);

// A pointer position names the pixel under the hotspot: it converts as a rectangle one device
// pixel (`pixel` logical units) tall, so a position on a window's top or bottom row lies inside
// that window's converted frame, as the rectangle test (max edges outside) expects.
QPointF pointFromQt(const QPointF &point, const QRect &primary, qreal pixel = 1.0);
QPointF pointToQt(const QPointF &point, const QRect &primary, qreal pixel = 1.0);

// The same, against the current primary screen (an empty rectangle when there is none).
QRect primaryGeometry();
QRectF fromQt(const QRectF &rect);
QRectF toQt(const QRectF &rect);
QPointF pointFromQt(const QPointF &point, qreal pixel = 1.0);
QPointF pointToQt(const QPointF &point, qreal pixel = 1.0);

// A Qt window rectangle for a global frame: edges rounded to whole pixels, so a frame moving by
// fractions keeps a steady size.
QRect toQtPixels(const QRectF &rect);

} // namespace ScreenCoordinates
