// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArtworkImage.h"

#include <QPainter>

// Setters store a value, signal it and request a repaint; paint() then rescales the stored cover
// and crops its overflow.
ArtworkImage::ArtworkImage(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

// Signals and repaints even when the same image is set again, as comparing pixels could be costly.
void ArtworkImage::setImage(const QImage &image)
{
    m_image = image;
    emit imageChanged();
    update();
}

void ArtworkImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void ArtworkImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF box(width(), height());
    // A 600x300 cover in a 100x100 box becomes 200x100.
    const QSizeF filled = QSizeF(m_image.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QImage scaled = m_image.scaled(filled.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Painting through a brush keeps the rounded edge antialiased, which a clip path would not.
    QBrush brush(scaled);
    // Centres the cover: 200 wide in 100 shifts it by -50, cutting 50 from each side.
    brush.setTransform(QTransform::fromTranslate((box.width() - scaled.width()) / 2.0,
                                                 (box.height() - scaled.height()) / 2.0));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRoundedRect(QRectF(QPointF(0, 0), box), m_radius, m_radius);
}
