// SPDX-License-Identifier: GPL-3.0-or-later
#include "BottomRoundedRectangle.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The rectangles and picture pieces, and the one texture the pieces share.
class ShapeNode : public QSGNode
{
public:
    ~ShapeNode() override { clear(); }
    // The pieces go before the texture they draw.
    void clear()
    {
        while (QSGNode *child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
        pictured.clear();
    }
    std::unique_ptr<QSGTexture> texture;
    int version = -1;
    std::vector<bool> pictured; // per child: an image node (else a rectangle node)
};

} // namespace

BottomRoundedRectangle::BottomRoundedRectangle(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    // Drawn as it shows again: resized while hidden, it was not drawn.
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (isVisible())
            update();
    });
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

void BottomRoundedRectangle::draw(QPainter *painter, const QRectF &bounds, qreal radius, const QColor &color,
                                  const QColor &strokeColor, qreal strokeWidth)
{
    if (bounds.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (color.alpha() > 0)
        painter->fillPath(path(bounds, radius), color);
    if (strokeWidth > 0 && strokeColor.alpha() > 0) {
        // The line is the band between the outline and the outline inset by its width: it stays
        // inside the shape, so the edges on the window's border (the top, against the screen edge)
        // show in full, and its corners are square without depending on the stroker's joins.
        const qreal w = std::min(strokeWidth, std::min(bounds.width(), bounds.height()) / 2);
        QPainterPath band = path(bounds, radius);
        band.addPath(path(bounds.adjusted(w, w, -w, -w), effectiveRadius(bounds, radius) - w));
        band.setFillRule(Qt::OddEvenFill);
        painter->fillPath(band, strokeColor);
    }
}

void BottomRoundedRectangle::changed()
{
    m_picture = QImage();
    update();
}

void BottomRoundedRectangle::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit radiusChanged();
    changed();
}

void BottomRoundedRectangle::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    changed();
}

void BottomRoundedRectangle::setStrokeColor(const QColor &color)
{
    if (color == m_strokeColor)
        return;
    m_strokeColor = color;
    emit strokeColorChanged();
    changed();
}

void BottomRoundedRectangle::setStrokeWidth(qreal width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    emit strokeWidthChanged();
    changed();
}

void BottomRoundedRectangle::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void BottomRoundedRectangle::keep(const QSize &pixels, qreal dpr, qreal radius, const QRectF &shape)
{
    if (!m_picture.isNull() && m_picture.size() == pixels && m_pictureDpr == dpr && m_pictureRadius == radius &&
        m_pictureShape == shape)
        return;
    m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.fill(Qt::transparent);
    {
        QPainter p(&m_picture);
        // The picture shows the bottom of `shape`, where its corners are.
        p.translate(0, pixels.height() - shape.height() * dpr);
        p.scale(dpr, dpr);
        draw(&p, shape, radius, m_color, m_strokeColor, m_strokeWidth);
    }
    m_pictureDpr = dpr;
    m_pictureRadius = radius;
    m_pictureShape = shape;
    ++m_pictureVersion;
}

std::vector<BottomRoundedRectangle::Piece> BottomRoundedRectangle::pieces(qreal dpr)
{
    const qreal W = width(), H = height();
    const QSize pixels = (QSizeF(W, H) * dpr).toSize();
    const bool fills = m_color.alpha() > 0;
    const bool strokes = m_strokeWidth > 0 && m_strokeColor.alpha() > 0;
    if (pixels.isEmpty() || (!fills && !strokes))
        return {};
    const QRectF bounds(0, 0, W, H);
    const qreal r = effectiveRadius(bounds, m_radius);
    const qreal w = strokes ? m_strokeWidth : 0;
    // A corner's square, whole device pixels: everything outside the two squares is straight.
    const int corner = int(std::ceil(r * dpr - 1e-6));
    const qreal R = corner / dpr;
    const bool tiled = r >= w + 1 && W >= 2 * R && H >= R + w;
    if (!tiled) {
        keep(pixels, dpr, m_radius, bounds);
        return {{bounds, QRectF(QPointF(0, 0), QSizeF(pixels)), {}}};
    }
    // Both corners as the bottom half of a square shape two corners wide: it looks the same at
    // any width and height, so it is drawn once for the radius.
    keep(QSize(2 * corner, corner), dpr, r, QRectF(0, 0, 2 * R, 2 * R));
    std::vector<Piece> result;
    const auto rect = [&](qreal x, qreal y, qreal width, qreal height, const QColor &color) {
        if (width > 0 && height > 0)
            result.push_back({QRectF(x, y, width, height), QRectF(), color});
    };
    if (fills) {
        rect(0, 0, W, H - R, m_color);
        rect(R, H - R, W - 2 * R, R, m_color);
    }
    if (strokes) {
        // Beside each other, never over each other: a translucent line must not darken where two meet.
        rect(0, 0, W, w, m_strokeColor);
        rect(0, w, w, H - R - w, m_strokeColor);
        rect(W - w, w, w, H - R - w, m_strokeColor);
        rect(R, H - w, W - 2 * R, w, m_strokeColor);
    }
    result.push_back({QRectF(0, H - R, R, R), QRectF(0, 0, corner, corner), {}});
    result.push_back({QRectF(W - R, H - R, R, R), QRectF(corner, 0, corner, corner), {}});
    return result;
}

// Qt Quick updates the nodes of hidden items too: a hidden shape keeps its nodes as they are.
QSGNode *BottomRoundedRectangle::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    if (!isVisible() && node)
        return node;
    auto *shape = static_cast<ShapeNode *>(node);
    const std::vector<Piece> parts = window() ? pieces(window()->effectiveDevicePixelRatio()) : std::vector<Piece>();
    if (parts.empty()) {
        delete shape;
        return nullptr;
    }
    if (!shape)
        shape = new ShapeNode;
    std::vector<bool> pictured;
    pictured.reserve(parts.size());
    for (const Piece &part : parts)
        pictured.push_back(!part.source.isEmpty());
    if (pictured != shape->pictured)
        shape->clear();
    // The software renderer reads a piece's texture as soon as the piece changes or joins the
    // tree: a piece never goes without one.
    if (!shape->texture || shape->version != m_pictureVersion) {
        std::unique_ptr<QSGTexture> fresh(window()->createTextureFromImage(m_picture));
        if (!fresh) {
            delete shape;
            return nullptr;
        }
        for (QSGNode *child = shape->firstChild(); child; child = child->nextSibling()) {
            if (auto *image = dynamic_cast<QSGImageNode *>(child))
                image->setTexture(fresh.get());
        }
        shape->texture = std::move(fresh);
        shape->version = m_pictureVersion;
    }
    const bool building = shape->childCount() == 0;
    QSGNode *child = shape->firstChild();
    for (const Piece &part : parts) {
        if (part.source.isEmpty()) {
            auto *fill = building ? window()->createRectangleNode() : static_cast<QSGRectangleNode *>(child);
            fill->setRect(part.target);
            fill->setColor(part.color);
            if (building)
                shape->appendChildNode(fill);
        } else {
            auto *piece = building ? window()->createImageNode() : static_cast<QSGImageNode *>(child);
            piece->setRect(part.target);
            piece->setSourceRect(part.source);
            if (building) {
                piece->setFiltering(QSGTexture::Nearest);
                piece->setTexture(shape->texture.get());
                shape->appendChildNode(piece);
            }
        }
        if (!building)
            child = child->nextSibling();
    }
    shape->pictured = std::move(pictured);
    return shape;
}
