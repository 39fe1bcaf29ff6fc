// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// The clipboard page: the recorded texts, newest at the top, one line each.
Item {
    id: page
    required property ClipboardStore clipboard

    implicitHeight: 120
    height: 120

    Text {
        objectName: "emptyText"
        anchors.fill: parent
        visible: page.clipboard.count === 0
        text: "Nothing copied yet"
        font.pixelSize: 11
        color: Palette.mutedText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
    }

    ListView {
        objectName: "list"
        anchors.fill: parent
        visible: page.clipboard.count > 0
        clip: true
        spacing: 0
        boundsBehavior: Flickable.StopAtBounds
        model: page.clipboard
        delegate: ClipboardRow {
            width: ListView.view.width
            clipboard: page.clipboard
        }
    }
}
