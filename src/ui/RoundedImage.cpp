// SPDX-License-Identifier: GPL-3.0-or-later
#include "RoundedImage.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

// Loads a picture as soon as its source is set and paints it stretched over the whole item,
// clipped to rounded corners; the proportions of the picture are not kept.
RoundedImage::RoundedImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Only the application's own resources and local files; anything else loads nothing.
    QString path;
    // QFile and QImage know resources by a colon prefix: qrc:/a.png becomes :/a.png.
    if (source.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + source.path();
    else if (source.isLocalFile())
        path = source.toLocalFile();
    // An empty path, a missing file or a failed decode all leave a null image, for which paint()
    // draws nothing.
    m_image = !path.isEmpty() && QFile::exists(path) ? QImage(path) : QImage();
    emit sourceChanged();
    update();
}

void RoundedImage::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void RoundedImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QRectF bounds(0, 0, width(), height());
    QPainterPath clip;
    clip.addRoundedRect(bounds, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(bounds, m_image);
}
