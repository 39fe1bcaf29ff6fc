#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The soft shadow of a BottomRoundedRectangle. Qt Quick 6.4 has no shadow effect of its own, so
// the shape's mask is blurred on the CPU. While the window's height animates only the height
// changes, so one blurred shape of the same width is kept and drawn in three slices (the top, a
// stretched row of the uniform middle, the bottom) instead of blurring again every frame.
//
// The item is laid `overhang` beyond the shape on every side (anchors.margins: -overhang), since
// a painted item cannot draw outside its bounds.
class ShapeShadow : public QQuickPaintedItem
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

    void paint(QPainter *painter) override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;

signals:
    void shapeChanged();

private:
    void changed();
    QRectF shapeRect(QSizeF itemSize) const;

    qreal m_radius = 0;
    QColor m_color = QColor(0, 0, 0, 128);
    qreal m_blur = 10;
    qreal m_offsetX = 0;
    qreal m_offsetY = 4;
    QImage m_reference; // the shadow of an item just tall enough to have a uniform middle row
    qreal m_referenceDpr = 0;
};
