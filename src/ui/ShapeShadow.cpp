#include "ShapeShadow.h"

#include "BottomRoundedRectangle.h"

#include <QPainter>
#include <QPaintDevice>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Widths of the three boxes whose succession approximates a Gaussian of `sigma`.
std::array<int, 3> boxesFor(qreal sigma)
{
    constexpr int n = 3;
    const qreal ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal mIdeal = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[i] = i < m ? lower : upper;
    return sizes;
}

// One box pass over `count` samples `stride` apart; `tmp` holds a copy of the line.
void boxLine(uchar *line, int count, int stride, int r, std::vector<int> &tmp)
{
    tmp.resize(count);
    for (int i = 0; i < count; ++i)
        tmp[i] = line[i * stride];
    const int width = 2 * r + 1;
    int sum = 0;
    for (int i = 0; i <= std::min(r, count - 1); ++i)
        sum += tmp[i];
    for (int i = 0; i < count; ++i) {
        line[i * stride] = uchar((sum + width / 2) / width);
        const int enter = i + r + 1;
        const int leave = i - r;
        if (enter < count)
            sum += tmp[enter];
        if (leave >= 0)
            sum -= tmp[leave];
    }
}

} // namespace

ShapeShadow::ShapeShadow(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ShapeShadow::changed()
{
    m_cache = QImage();
    emit shapeChanged();
    update();
}

void ShapeShadow::setRadius(qreal v)
{
    if (v != m_radius) {
        m_radius = v;
        changed();
    }
}

void ShapeShadow::setColor(const QColor &v)
{
    if (v != m_color) {
        m_color = v;
        changed();
    }
}

void ShapeShadow::setBlur(qreal v)
{
    if (v != m_blur) {
        m_blur = std::max<qreal>(0, v);
        changed();
    }
}

void ShapeShadow::setOffsetX(qreal v)
{
    if (v != m_offsetX) {
        m_offsetX = v;
        changed();
    }
}

void ShapeShadow::setOffsetY(qreal v)
{
    if (v != m_offsetY) {
        m_offsetY = v;
        changed();
    }
}

qreal ShapeShadow::overhang() const
{
    // Three standard deviations hold all but a trace of the blur.
    return std::ceil(1.5 * m_blur + std::max(std::abs(m_offsetX), std::abs(m_offsetY)));
}

void ShapeShadow::blurAlpha(QImage &alpha8, qreal sigma)
{
    if (sigma <= 0 || alpha8.isNull())
        return;
    Q_ASSERT(alpha8.format() == QImage::Format_Alpha8);
    const int w = alpha8.width();
    const int h = alpha8.height();
    const auto stride = int(alpha8.bytesPerLine());
    std::vector<int> tmp;
    for (int box : boxesFor(sigma)) {
        const int r = (box - 1) / 2;
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxLine(alpha8.scanLine(y), w, 1, r, tmp);
        uchar *bits = alpha8.bits();
        for (int x = 0; x < w; ++x)
            boxLine(bits + x, h, stride, r, tmp);
    }
}

void ShapeShadow::paint(QPainter *painter)
{
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (QSizeF(width(), height()) * dpr).toSize();
    if (pixels.isEmpty())
        return;
    if (m_cache.isNull() || m_cacheSize != pixels) {
        const qreal o = overhang();
        const QRectF shape = QRectF(0, 0, width(), height()).adjusted(o, o, -o, -o).translated(m_offsetX, m_offsetY);
        QImage mask(pixels, QImage::Format_Alpha8);
        mask.fill(0);
        if (!shape.isEmpty()) {
            QPainter mp(&mask);
            mp.setRenderHint(QPainter::Antialiasing);
            mp.scale(dpr, dpr);
            mp.fillPath(BottomRoundedRectangle::path(shape, m_radius), Qt::black);
        }
        blurAlpha(mask, m_blur / 2 * dpr);
        QImage tinted(pixels, QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        const QRgb premultiplied = qPremultiply(m_color.rgba());
        for (int y = 0; y < pixels.height(); ++y) {
            const uchar *src = mask.constScanLine(y);
            auto *dst = reinterpret_cast<QRgb *>(tinted.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                const uint a = src[x];
                if (a == 0)
                    continue;
                dst[x] = qRgba((qRed(premultiplied) * a + 127) / 255, (qGreen(premultiplied) * a + 127) / 255,
                               (qBlue(premultiplied) * a + 127) / 255, (qAlpha(premultiplied) * a + 127) / 255);
            }
        }
        tinted.setDevicePixelRatio(dpr);
        m_cache = tinted;
        m_cacheSize = pixels;
    }
    painter->drawImage(QPointF(0, 0), m_cache);
}
