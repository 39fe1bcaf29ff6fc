// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QPainter;

// The soft shadow of a BottomRoundedRectangle. Qt Quick 6.4 has no shadow effect of its own, so
// the shape's mask is blurred on the CPU. While the window's height animates only the height
// changes, so one blurred shape of the same width is kept and drawn in three slices (the top, a
// stretched row of the uniform middle, the bottom) instead of blurring again every frame. The
// slices are texture nodes over that one picture: a frame of the animation moves them and blits,
// where a painted item would paint its whole picture again first.
//
// The item is laid `overhang` beyond the shape on every side (anchors.margins: -overhang): the
// shadow is drawn inside the item's bounds.
class ShapeShadow : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    // The blur radius; the Gaussian's standard deviation is half of it.
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY shapeChanged)
    Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY shapeChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY shapeChanged)
    Q_PROPERTY(qreal overhang READ overhang NOTIFY shapeChanged)
public:
    explicit ShapeShadow(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal v);
    QColor color() const { return m_color; }
    void setColor(const QColor &v);
    qreal blur() const { return m_blur; }
    void setBlur(qreal v);
    qreal offsetX() const { return m_offsetX; }
    void setOffsetX(qreal v);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal v);
    qreal overhang() const;

    // Blurs an alpha mask in place with three box passes, which come within a few percent of a
    // Gaussian of standard deviation `sigma`. Pixels beyond the edges count as transparent.
    static void blurAlpha(QImage &alpha8, qreal sigma);
    // How far the blur reaches, in pixels, on either side.
    static int blurReach(qreal sigma);
    // The tinted, blurred shadow of an item of that many device pixels, blurred whole.
    QImage render(QSize pixels, qreal dpr) const;

    // Draws with a painter what the scene graph shows: the same slices of the same picture.
    void paint(QPainter *painter);
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;

signals:
    void shapeChanged();

private:
    // Where a piece of the kept picture goes: `target` in the item, `source` in the picture's pixels.
    struct Slice {
        QRectF target;
        QRectF source;
    };
    void changed();
    QRectF shapeRect(QSizeF itemSize) const;
    // The slices for the item at its size; renders the kept picture again when it must change.
    std::vector<Slice> slices(qreal dpr);

    qreal m_radius = 0;
    QColor m_color = QColor(0, 0, 0, 128);
    qreal m_blur = 10;
    qreal m_offsetX = 0;
    qreal m_offsetY = 4;
    QImage m_reference; // the shadow of an item just big enough to have a uniform middle row and column
    qreal m_referenceDpr = 0;
    int m_referenceVersion = 0; // counts the pictures, so the scene graph knows when to upload again
};
