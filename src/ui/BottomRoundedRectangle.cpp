#include "BottomRoundedRectangle.h"

#include <QPainter>
#include <algorithm>

BottomRoundedRectangle::BottomRoundedRectangle(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Drawn as it shows again: resized while hidden, it was not drawn.
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (isVisible())
            update();
    });
}

// Qt Quick updates the nodes of hidden items too; painting one costs as much as a shown one.
QSGNode *BottomRoundedRectangle::updatePaintNode(QSGNode *node, UpdatePaintNodeData *data)
{
    if (!isVisible() && node)
        return node;
    return QQuickPaintedItem::updatePaintNode(node, data);
}

qreal BottomRoundedRectangle::effectiveRadius(const QRectF &rect, qreal radius)
{
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    return std::max<qreal>(0, std::min(radius, limit));
}

QPainterPath BottomRoundedRectangle::path(const QRectF &rect, qreal radius)
{
    const qreal r = effectiveRadius(rect, radius);
    QPainterPath p;
    p.moveTo(rect.left(), rect.top());
    p.lineTo(rect.right(), rect.top());
    p.lineTo(rect.right(), rect.bottom() - r);
    p.quadTo(rect.right(), rect.bottom(), rect.right() - r, rect.bottom());
    p.lineTo(rect.left() + r, rect.bottom());
    p.quadTo(rect.left(), rect.bottom(), rect.left(), rect.bottom() - r);
    p.closeSubpath();
    return p;
}

void BottomRoundedRectangle::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void BottomRoundedRectangle::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void BottomRoundedRectangle::setStrokeColor(const QColor &color)
{
    if (color == m_strokeColor)
        return;
    m_strokeColor = color;
    emit strokeColorChanged();
    update();
}

void BottomRoundedRectangle::setStrokeWidth(qreal width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    emit strokeWidthChanged();
    update();
}

void BottomRoundedRectangle::paint(QPainter *painter)
{
    const QRectF bounds(0, 0, width(), height());
    if (bounds.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_color.alpha() > 0)
        painter->fillPath(path(bounds, m_radius), m_color);
    if (m_strokeWidth > 0 && m_strokeColor.alpha() > 0) {
        // The line is the band between the outline and the outline inset by its width: it stays
        // inside the shape, so the edges on the window's border (the top, against the screen edge)
        // show in full, and its corners are square without depending on the stroker's joins.
        const qreal w = std::min(m_strokeWidth, std::min(bounds.width(), bounds.height()) / 2);
        QPainterPath band = path(bounds, m_radius);
        band.addPath(path(bounds.adjusted(w, w, -w, -w), effectiveRadius(bounds, m_radius) - w));
        band.setFillRule(Qt::OddEvenFill);
        painter->fillPath(band, m_strokeColor);
    }
}
