// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QPainter;

// The outline of the open panel: square top corners against the screen edge, bottom corners
// rounded with quadratic curves whose control point is the corner itself.
//
// Drawn as scene-graph nodes: the straight parts are rectangles and the two corners are pieces of
// one small antialiased picture that depends on the radius alone. As the card grows, a frame moves
// and stretches the rectangles; nothing is rasterised again unless the radius itself changes
// (only while the card is shorter than two radii). Sizes too small for that are drawn whole.
class BottomRoundedRectangle : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY strokeColorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
public:
    explicit BottomRoundedRectangle(QQuickItem *parent = nullptr);

    // The corner radius actually drawn in `rect`: `radius`, at most half the shorter side, never negative.
    static qreal effectiveRadius(const QRectF &rect, qreal radius);
    static QPainterPath path(const QRectF &rect, qreal radius);
    // Fills and strokes the shape in `bounds` with a painter, as the nodes show it.
    static void draw(QPainter *painter, const QRectF &bounds, qreal radius, const QColor &color,
                     const QColor &strokeColor, qreal strokeWidth);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);

    // One node's worth: a plain rectangle of `color`, or `source` (device pixels) of the picture.
    struct Piece {
        QRectF target;
        QRectF source; // empty for a rectangle
        QColor color;
    };
    // The pieces for the item at its size; renders the kept picture again when it must change.
    std::vector<Piece> pieces(qreal dpr);
    const QImage &picture() const { return m_picture; }

signals:
    void radiusChanged();
    void colorChanged();
    void strokeColorChanged();
    void strokeWidthChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void changed();
    // The picture for its key, rendered only when the key differs from the kept one's.
    void keep(const QSize &pixels, qreal dpr, qreal radius, const QRectF &shape);

    qreal m_radius = 0;
    QColor m_color = Qt::black;
    QColor m_strokeColor = Qt::transparent;
    qreal m_strokeWidth = 0;

    QImage m_picture;
    // What the kept picture shows: its shape's rectangle and radius, at that density.
    QRectF m_pictureShape;
    qreal m_pictureRadius = -1;
    qreal m_pictureDpr = 0;
    int m_pictureVersion = 0; // counts the pictures, so the scene graph knows when to upload again
};
