// SPDX-License-Identifier: GPL-3.0-or-later
#include "DashedRoundedRectangle.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

// Paints a rounded outline with a QPen whose dash pattern is converted from item lengths to line
// widths. Each setter ignores an equal value, otherwise stores it, emits its signal and requests a
// repaint, and paint() works everything out again from the stored values.
DashedRoundedRectangle::DashedRoundedRectangle(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DashedRoundedRectangle::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void DashedRoundedRectangle::setStrokeColor(const QColor &color)
{
    if (color == m_strokeColor)
        return;
    m_strokeColor = color;
    emit strokeColorChanged();
    update();
}

void DashedRoundedRectangle::setStrokeWidth(qreal width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    emit strokeWidthChanged();
    update();
}

void DashedRoundedRectangle::setDashPattern(const QList<qreal> &pattern)
{
    if (pattern == m_dashPattern)
        return;
    m_dashPattern = pattern;
    emit dashPatternChanged();
    update();
}

void DashedRoundedRectangle::paint(QPainter *painter)
{
    const qreal w = m_strokeWidth;
    // Besides skipping invisible lines, this keeps the division by the width and the upper bound
    // of the clamp below above zero.
    if (w <= 0 || m_strokeColor.alpha() == 0 || width() < 2 * w || height() < 2 * w)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_strokeColor, w);
    // QPen's default square cap would lengthen every dash by half the width at both ends and eat
    // into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    // An odd count or a zero length would make QPen draw a solid line; such a pattern draws one.
    const bool dashed = m_dashPattern.size() % 2 == 0 && !m_dashPattern.isEmpty()
                        && std::all_of(m_dashPattern.cbegin(), m_dashPattern.cend(), [](qreal v) { return v > 0; });
    if (dashed) {
        QList<qreal> inWidths;
        // QPen counts in line widths: lengths 4, 4 with a width of 2 become 2, 2.
        for (const qreal length : m_dashPattern)
            inWidths << length / w;
        pen.setDashPattern(inWidths);
    }
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The line's middle runs half its width in, so all of it stays inside the edge.
    const QRectF path = QRectF(0, 0, width(), height()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    // The radius shrinks with the inset so the outer edge keeps the requested one: radius 10 and
    // width 2 give 9.
    const qreal r = std::clamp(m_radius - w / 2, qreal(0), std::min(path.width(), path.height()) / 2);
    painter->drawRoundedRect(path, r, r);
}
