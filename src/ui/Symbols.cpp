// SPDX-License-Identifier: GPL-3.0-or-later
#include "Symbols.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <cmath>

namespace {

// Turns a symbol name into a glyph of the embedded icon font, either as text or painted into a
// pixmap or an icon. The rows below are loaded once into a hash; a lookup there gives the code
// point, the code point gives the text, and the text is drawn with the font's family. Asking for
// the family is what registers the font, so drawing code has to get the name from family(). A name
// without a row passes through as code point 0, then as empty text, and ends as a transparent
// pixmap.
struct SymbolRow {
    const char *name;
    char32_t codepoint; // Material Icons
};

constexpr SymbolRow kSymbols[] = {
    {"checklist", 0xe6b1},                // checklist
    {"tray.full", 0xe156},                // inbox
    {"music.note", 0xe405},               // music_note
    {"doc.on.clipboard", 0xe14f},         // content_paste
    {"chevron.down.circle", 0xe7cd},      // expand_circle_down
    {"gearshape", 0xe8b8},                // settings
    {"xmark", 0xe5cd},                    // close
    {"chevron.left", 0xe5cb},             // chevron_left
    {"chevron.right", 0xe5cc},            // chevron_right
    {"doc.on.doc", 0xe14d},               // content_copy
    {"dot.radiowaves.up.forward", 0xe1e2}, // wifi_tethering
    {"xmark.circle.fill", 0xe5c9},        // cancel
    {"shuffle", 0xe043},                  // shuffle
    {"backward.end.fill", 0xe045},        // skip_previous
    {"pause.fill", 0xe034},               // pause
    {"play.fill", 0xe037},                // play_arrow
    {"forward.end.fill", 0xe044},         // skip_next
    {"plus", 0xe145},                     // add
    {"checkmark.circle.fill", 0xe86c},    // check_circle
    {"circle", 0xe836},                   // radio_button_unchecked
    {"arrow.counterclockwise", 0xe042},   // replay
    {"power", 0xe8ac},                    // power_settings_new
};

// Filled on the first call and shared afterwards. If two rows had the same name, the later one
// would win, because insert() replaces the value.
const QHash<QString, char32_t> &table()
{
    static const QHash<QString, char32_t> t = [] {
        QHash<QString, char32_t> h;
        for (const auto &row : kSymbols)
            h.insert(QString::fromLatin1(row.name), row.codepoint);
        return h;
    }();
    return t;
}

} // namespace

QString Symbols::fontPath() { return QStringLiteral(":/fonts/MaterialIcons-Subset.ttf"); }

QString Symbols::family()
{
    // Registered once per process; the family stays valid for the application's life.
    static const QString name = [] {
        // A font that cannot be loaded gives -1. The fixed name is then returned, and that outcome
        // is kept for the whole process, as the lambda runs once.
        const int id = QFontDatabase::addApplicationFont(fontPath());
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return name;
}

QStringList Symbols::names()
{
    QStringList list;
    for (const auto &row : kSymbols)
        list.append(QString::fromLatin1(row.name));
    return list;
}

char32_t Symbols::codepoint(const QString &name) { return table().value(name, 0); }

QString Symbols::glyph(const QString &name)
{
    const char32_t c = codepoint(name);
    // The length is passed because c is a single value with no terminating zero behind it.
    return c ? QString::fromUcs4(&c, 1) : QString();
}

// Text of 20 pixels gives 24, and 13 gives 15.6, rounded to 16. The lower bound of 1 is there
// because QFont refuses a pixel size of zero or less.
int Symbols::fontPixelSize(qreal pixelSize) { return std::max(1, int(std::lround(pixelSize * 24.0 / 20.0))); }

QFont Symbols::font(qreal pixelSize, int weight)
{
    QFont f(family());
    f.setPixelSize(fontPixelSize(pixelSize));
    f.setWeight(QFont::Weight(weight));
    // Keeps Qt from taking a glyph the icon font lacks from some other font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QPixmap Symbols::pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    // The pixmap is sized in device pixels but painted in logical ones: size 16 at ratio 2 makes
    // 32 by 32 pixels, drawn on as a 16 by 16 square.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap holds undefined pixels, so it is cleared before the early return for an unknown
    // name.
    pm.fill(Qt::transparent);
    const QString text = glyph(name);
    if (text.isEmpty())
        return pm;
    // font() would not do here: it enlarges the em by 24/20, so a 20 pixel square would get a 24
    // pixel glyph.
    QFont f(family());
    // An icon glyph is drawn with its em square filling the icon.
    f.setPixelSize(size);
    f.setStyleStrategy(QFont::NoFontMerging);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
    return pm;
}

QIcon Symbols::icon(const QString &name, const QColor &color)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(pixmap(name, size, color));
    return icon;
}
