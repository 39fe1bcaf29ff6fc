// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShapeShadow.h"

#include "BottomRoundedRectangle.h"

#include <QPainter>
#include <QPaintDevice>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <array>
#include <cmath>
#include <memory>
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

// One horizontal box pass over a row; `tmp` receives a copy of the row.
void boxRow(uchar *line, int count, int r, std::vector<int> &tmp)
{
    tmp.assign(line, line + count);
    const int width = 2 * r + 1;
    int sum = 0;
    for (int i = 0; i <= std::min(r, count - 1); ++i)
        sum += tmp[i];
    for (int i = 0; i < count; ++i) {
        line[i] = uchar((sum + width / 2) / width);
        if (i + r + 1 < count)
            sum += tmp[i + r + 1];
        if (i - r >= 0)
            sum -= tmp[i - r];
    }
}

// One vertical box pass, row by row with a running sum per column, so memory is read in order.
void boxColumns(QImage &image, int r, QImage &source, std::vector<int> &sums)
{
    const int w = image.width();
    const int h = image.height();
    source = image.copy();
    const int width = 2 * r + 1;
    sums.assign(w, 0);
    for (int y = 0; y <= std::min(r, h - 1); ++y) {
        const uchar *row = source.constScanLine(y);
        for (int x = 0; x < w; ++x)
            sums[x] += row[x];
    }
    for (int y = 0; y < h; ++y) {
        uchar *out = image.scanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = uchar((sums[x] + width / 2) / width);
        if (y + r + 1 < h) {
            const uchar *enter = source.constScanLine(y + r + 1);
            for (int x = 0; x < w; ++x)
                sums[x] += enter[x];
        }
        if (y - r >= 0) {
            const uchar *leave = source.constScanLine(y - r);
            for (int x = 0; x < w; ++x)
                sums[x] -= leave[x];
        }
    }
}

// The slices, and the one texture they share.
class ShadowNode : public QSGNode
{
public:
    ~ShadowNode() override
    {
        // The pieces go before the texture they draw.
        while (QSGNode *child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
    }
    std::unique_ptr<QSGTexture> texture;
    int version = -1;
};

} // namespace

ShapeShadow::ShapeShadow(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    // Drawn as it shows again: resized while hidden, it was not drawn.
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (isVisible())
            update();
    });
    connect(this, &QQuickItem::widthChanged, this, &QQuickItem::update);
    connect(this, &QQuickItem::heightChanged, this, &QQuickItem::update);
}

// Qt Quick updates the nodes of hidden items too: a hidden shadow keeps its nodes as they are.
QSGNode *ShapeShadow::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    if (!isVisible() && node)
        return node;
    auto *shadow = static_cast<ShadowNode *>(node);
    const std::vector<Slice> pieces = window() ? slices(window()->effectiveDevicePixelRatio()) : std::vector<Slice>();
    if (pieces.empty()) {
        delete shadow;
        return nullptr;
    }
    if (!shadow)
        shadow = new ShadowNode;
    // The software renderer reads a piece's texture as soon as the piece changes or joins the
    // tree: a piece never goes without one.
    if (!shadow->texture || shadow->version != m_referenceVersion) {
        std::unique_ptr<QSGTexture> fresh(window()->createTextureFromImage(m_reference));
        if (!fresh) {
            delete shadow;
            return nullptr;
        }
        for (QSGNode *child = shadow->firstChild(); child; child = child->nextSibling())
            static_cast<QSGImageNode *>(child)->setTexture(fresh.get());
        shadow->texture = std::move(fresh);
        shadow->version = m_referenceVersion;
    }
    while (shadow->childCount() > int(pieces.size())) {
        QSGNode *last = shadow->lastChild();
        shadow->removeChildNode(last);
        delete last;
    }
    QSGNode *child = shadow->firstChild();
    for (const Slice &slice : pieces) {
        QSGImageNode *piece = child ? static_cast<QSGImageNode *>(child) : window()->createImageNode();
        piece->setRect(slice.target);
        piece->setSourceRect(slice.source);
        if (child) {
            child = child->nextSibling();
            continue;
        }
        piece->setFiltering(QSGTexture::Nearest);
        piece->setTexture(shadow->texture.get());
        shadow->appendChildNode(piece);
    }
    return shadow;
}

void ShapeShadow::changed()
{
    m_reference = QImage();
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

int ShapeShadow::blurReach(qreal sigma)
{
    if (sigma <= 0)
        return 0;
    int reach = 0;
    for (int box : boxesFor(sigma))
        reach += (box - 1) / 2;
    return reach;
}

void ShapeShadow::blurAlpha(QImage &alpha8, qreal sigma)
{
    if (sigma <= 0 || alpha8.isNull())
        return;
    Q_ASSERT(alpha8.format() == QImage::Format_Alpha8);
    std::vector<int> tmp;
    QImage source;
    for (int box : boxesFor(sigma)) {
        const int r = (box - 1) / 2;
        if (r <= 0)
            continue;
        for (int y = 0; y < alpha8.height(); ++y)
            boxRow(alpha8.scanLine(y), alpha8.width(), r, tmp);
        boxColumns(alpha8, r, source, tmp);
    }
}

QRectF ShapeShadow::shapeRect(QSizeF itemSize) const
{
    const qreal o = overhang();
    return QRectF(QPointF(0, 0), itemSize).adjusted(o, o, -o, -o).translated(m_offsetX, m_offsetY);
}

QImage ShapeShadow::render(QSize pixels, qreal dpr) const
{
    const QRectF shape = shapeRect(QSizeF(pixels) / dpr);
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    if (!shape.isEmpty()) {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.fillPath(BottomRoundedRectangle::path(shape, m_radius), Qt::black);
    }
    blurAlpha(mask, m_blur / 2 * dpr);

    QImage tinted(pixels, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    const QRgb colour = qPremultiply(m_color.rgba());
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *src = mask.constScanLine(y);
        auto *dst = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const int a = src[x];
            if (a != 0)
                dst[x] = qRgba((qRed(colour) * a + 127) / 255, (qGreen(colour) * a + 127) / 255,
                               (qBlue(colour) * a + 127) / 255, (qAlpha(colour) * a + 127) / 255);
        }
    }
    return tinted;
}

std::vector<ShapeShadow::Slice> ShapeShadow::slices(qreal dpr)
{
    const QSize pixels = (QSizeF(width(), height()) * dpr).toSize();
    if (pixels.isEmpty())
        return {};
    const auto keep = [&](QSize size) {
        if (m_reference.isNull() || m_referenceDpr != dpr || m_reference.size() != size) {
            m_reference = render(size, dpr);
            m_referenceDpr = dpr;
            ++m_referenceVersion;
        }
    };
    const QRectF shape = shapeRect(QSizeF(width(), height()));
    const int reach = blurReach(m_blur / 2 * dpr);
    // Rows above `top` depend on the top edge, rows from `bottom` on (rows counted from the end)
    // on the bottom edge and its corners; the rows between are all alike.
    const int top = int(std::ceil(shape.top() * dpr)) + 1 + reach;
    const int bottom = pixels.height() - int(std::floor((shape.bottom() - m_radius) * dpr)) + 1 + reach;
    // Tall enough for one uniform row, and for the corners to keep their full radius.
    const int referenceHeight =
        std::max(top + bottom + 1, int(std::ceil((2 * m_radius + 2 * overhang()) * dpr)) + 1);
    const bool sliced = shape.height() >= 2 * m_radius && pixels.height() > referenceHeight;
    if (!sliced) {
        keep(pixels);
        return {{QRectF(0, 0, width(), height()), QRectF(QPointF(0, 0), QSizeF(pixels))}};
    }
    // Across as well: columns left of `left` and from `right` (counted from the end) hold the sides
    // and the corners, the columns between are all alike; so a card growing in width (the open
    // animation) is drawn from the same blurred picture instead of being blurred at every step.
    const int left = int(std::ceil((shape.left() + m_radius) * dpr)) + 1 + reach;
    const int right = pixels.width() - int(std::floor((shape.right() - m_radius) * dpr)) + 1 + reach;
    const bool across = shape.width() >= 2 * m_radius && pixels.width() > left + right + 1;
    const int referenceWidth = across ? left + right + 1 : pixels.width();
    keep(QSize(referenceWidth, referenceHeight));
    // Spans as {start in the item, length in the item, start in the picture, length there}, in
    // device pixels; a middle span is one row or column of the picture, stretched.
    struct Span {
        int at, length, from, span;
    };
    const int middleRows = pixels.height() - top - bottom;
    const Span rows[] = {{0, top, 0, top}, {top, middleRows, top, 1},
                         {top + middleRows, bottom, referenceHeight - bottom, bottom}};
    std::vector<Span> cols;
    if (across) {
        const int middleCols = pixels.width() - left - right;
        cols = {{0, left, 0, left}, {left, middleCols, left, 1},
                {left + middleCols, right, referenceWidth - right, right}};
    } else {
        cols = {{0, pixels.width(), 0, pixels.width()}};
    }
    std::vector<Slice> result;
    for (const Span &row : rows) {
        for (const Span &col : cols)
            result.push_back({QRectF(col.at / dpr, row.at / dpr, col.length / dpr, row.length / dpr),
                              QRectF(col.from, row.from, col.span, row.span)});
    }
    return result;
}

void ShapeShadow::paint(QPainter *painter)
{
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    for (const Slice &slice : slices(dpr))
        painter->drawImage(slice.target, m_reference, slice.source);
}
