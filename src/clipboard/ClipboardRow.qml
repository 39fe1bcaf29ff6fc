// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// One entry of the clipboard history; a click puts its text back on the pasteboard.
Item {
    id: row
    required property string entryId
    required property string entryText
    required property string displayText
    required property ClipboardStore clipboard

    readonly property bool isHovering: area.containsMouse
    readonly property real spacing: 8
    readonly property real minimumGap: 8

    implicitHeight: 26
    height: 26

    Text {
        id: label
        objectName: "rowText"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        // The gap to the symbol is the stack's spacing around a spacer of at least 8.
        width: Math.min(implicitWidth, row.width - symbol.width - 2 * row.spacing - row.minimumGap)
        text: row.displayText
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: 11
        color: row.isHovering ? Palette.primaryText : Palette.secondaryText
    }

    SymbolIcon {
        id: symbol
        objectName: "copySymbol"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        symbol: "doc.on.doc"
        pixelSize: 9
        color: Palette.mutedText
        // Transparent rather than hidden, so it keeps its place.
        opacity: row.isHovering ? 1 : 0
    }

    MouseArea {
        id: area
        objectName: "rowArea"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.clipboard.copy(row.entryId, row.entryText)
    }
}
