#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The outline of the open panel: square top corners against the screen edge, bottom corners
// rounded with quadratic curves whose control point is the corner itself.
class BottomRoundedRectangle : public QQuickPaintedItem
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

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);

    void paint(QPainter *painter) override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;

signals:
    void radiusChanged();
    void colorChanged();
    void strokeColorChanged();
    void strokeWidthChanged();

private:
    qreal m_radius = 0;
    QColor m_color = Qt::black;
    QColor m_strokeColor = Qt::transparent;
    qreal m_strokeWidth = 0;
};
