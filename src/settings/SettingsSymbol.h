#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace SettingsSymbol {

// A symbol by the names the views use ("music.note", "chevron.down.circle"), drawn for widget
// code: the settings window's mode labels and the tray icon's fallback. A transparent square of
// the requested size when the symbol is unknown.
QPixmap pixmap(const QString &symbol, int pixelSize, const QColor &color, qreal devicePixelRatio = 1.0);

} // namespace SettingsSymbol
