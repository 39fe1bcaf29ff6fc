// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// One symbol, by the names the views use ("gearshape", "xmark", ...), drawn from the embedded
// icon font at a size that matches text of `pixelSize`. Centred in whatever box it is given.
Text {
    property string symbol
    property real pixelSize: 11
    property int weight: Font.Normal

    text: Symbols.glyph(symbol)
    textFormat: Text.PlainText
    font.family: Symbols.family
    font.pixelSize: Symbols.fontPixelSize(pixelSize)
    font.weight: weight
    color: Palette.primaryText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
