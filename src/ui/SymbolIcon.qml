import QtQuick
import Pellori

// One symbol, by the names the views use ("gearshape", "xmark", ...), drawn at a pixel size.
// (Placeholder: the panel work draws it from the embedded icon font.)
Text {
    property string symbol
    property real pixelSize: 11
    property int weight: Font.Normal
    text: symbol
    font.pixelSize: pixelSize
    font.weight: weight
    color: Palette.primaryText
}
