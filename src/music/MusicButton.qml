// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// One transport button: a bare symbol whose whole 20 × 18 box takes clicks.
Item {
    id: button
    property string symbol
    property real pixelSize: 12
    property bool tinted: false
    signal clicked()

    width: 20
    height: 18
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined

    SymbolIcon {
        objectName: "symbol"
        anchors.centerIn: parent
        symbol: button.symbol
        pixelSize: button.pixelSize
        color: button.tinted ? Palette.accent : Palette.primaryText
        opacity: button.tinted ? 1 : 0.85
    }
    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
