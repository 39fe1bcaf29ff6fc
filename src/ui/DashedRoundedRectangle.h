// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A rounded rectangle's dashed border, drawn inside its edge with the painter: a Shape's dashes
// do not show with the software scene graph.
class DashedRoundedRectangle : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY strokeColorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    // Lengths of dash and gap in turn, in points (not in line widths as QPen counts them).
    Q_PROPERTY(QList<qreal> dashPattern READ dashPattern WRITE setDashPattern NOTIFY dashPatternChanged)
public:
    explicit DashedRoundedRectangle(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    QList<qreal> dashPattern() const { return m_dashPattern; }
    void setDashPattern(const QList<qreal> &pattern);

    void paint(QPainter *painter) override;

signals:
    void radiusChanged();
    void strokeColorChanged();
    void strokeWidthChanged();
    void dashPatternChanged();

private:
    qreal m_radius = 0;
    QColor m_strokeColor = Qt::black;
    qreal m_strokeWidth = 1;
    QList<qreal> m_dashPattern{4, 4};
};
