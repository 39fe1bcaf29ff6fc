#include "SettingsSymbol.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>

namespace {

// Stand-in until the shared symbol table has a C++ renderer: the few symbols widget code needs,
// as ligatures of the desktop's Material Icons font. Replace the body of pixmap() with a call to
// that renderer; the callers stay as they are.
const QHash<QString, QString> &ligatures()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("checklist"), QStringLiteral("checklist")},
        {QStringLiteral("tray.full"), QStringLiteral("inbox")},
        {QStringLiteral("music.note"), QStringLiteral("music_note")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("content_paste")},
        {QStringLiteral("chevron.down.circle"), QStringLiteral("expand_circle_down")},
    };
    return table;
}

} // namespace

QPixmap SettingsSymbol::pixmap(const QString &symbol, int pixelSize, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pm(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);

    static const QString family = QStringLiteral("Material Icons");
    const QString ligature = ligatures().value(symbol);
    if (ligature.isEmpty() || !QFontDatabase::families().contains(family))
        return pm;

    QFont font(family);
    font.setPixelSize(pixelSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(0, 0, pixelSize, pixelSize), Qt::AlignCenter, ligature);
    return pm;
}
