// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The symbol names the views use ("gearshape", "xmark", ...), each mapped to a glyph of the icon
// font embedded in the resources.
class Symbols : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
public:
    using QObject::QObject;

    // The embedded font's resource path and family; the font is registered on first use.
    static QString fontPath();
    static QString family();

    static QStringList names();
    // 0 for a name that is not in the table.
    static char32_t codepoint(const QString &name);
    // The text that draws the symbol in `family`; empty for an unknown name.
    Q_INVOKABLE static QString glyph(const QString &name);
    // The icon font's pixel size for a symbol shown beside text of `pixelSize`: the font's glyphs
    // fill 20/24 of the em square, so the em is enlarged for the glyph to stand as tall as the text.
    Q_INVOKABLE static int fontPixelSize(qreal pixelSize);
    static QFont font(qreal pixelSize, int weight = QFont::Normal);

    // The symbol filling a square of `size` logical pixels; a transparent pixmap for an unknown name.
    static QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 1);
    // The symbol at the usual icon sizes, for places that take a QIcon (the tray).
    static QIcon icon(const QString &name, const QColor &color = Qt::black);
};
