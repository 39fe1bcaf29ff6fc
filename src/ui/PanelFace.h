// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The item the root view draws its face in, placed at the frame the controller animates. The
// rectangle arrives whole and is applied as one move and one resize: four bindings, one per
// coordinate, moved and resized the items anchored to it four times at every step.
class PanelFace : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QRectF rect READ rect WRITE setRect NOTIFY rectChanged)
public:
    explicit PanelFace(QQuickItem *parent = nullptr);

    QRectF rect() const { return m_rect; }
    void setRect(const QRectF &rect);

signals:
    void rectChanged();

private:
    QRectF m_rect;
};
