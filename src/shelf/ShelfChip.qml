// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// One file on the shelf: its icon and name. Drag it out to hand the file to another
// application, double-click to reveal it, or take it off the shelf with the button that
// shows while the pointer is over it.
Item {
    id: chip
    required property string itemId
    required property string path
    required property string name
    required property string mimeType
    required property string uriList
    required property FileShelfStore shelf

    // The button sticks out of the chip; resting on that part still counts as over the chip.
    readonly property bool isHovering: hover.hovered || removeHover.hovered

    objectName: "shelfChip"
    width: 62
    height: 56

    HoverTip {
        objectName: "chipTip"
        text: chip.path
        visible: chip.isHovering && !dragHandler.active
        delay: 800
    }

    Rectangle {
        objectName: "chipBackground"
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(Palette.primaryText.r, Palette.primaryText.g, Palette.primaryText.b,
                       chip.isHovering ? 0.09 : 0.05)
    }

    Column {
        anchors.centerIn: parent
        spacing: 3

        Image {
            objectName: "chipIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 28
            height: 28
            sourceSize: Qt.size(28, 28)
            source: FileIcons.source(chip.mimeType)
        }

        Text {
            objectName: "chipName"
            width: chip.width
            horizontalAlignment: Text.AlignHCenter
            text: chip.name
            font.pixelSize: 9
            color: Palette.secondaryText
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        objectName: "chipTap"
        onDoubleTapped: chip.shelf.reveal(chip.itemId)
    }

    DragHandler {
        id: dragHandler
        objectName: "chipDrag"
        target: null
        // Started here rather than bound to `active`: the platform drag runs to its end inside
        // this call, and a binding re-entered meanwhile could leave the handler stuck active.
        onActiveChanged: if (active) chip.Drag.active = true
    }

    // The drag offers a copy only: a target that moved the file would take it from where the
    // shelf points.
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.proposedAction: Qt.CopyAction
    Drag.mimeData: ({ "text/uri-list": chip.uriList })
    Drag.imageSource: FileIcons.source(chip.mimeType)

    SymbolIcon {
        id: removeButton
        objectName: "chipRemoveButton"
        visible: chip.isHovering
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: -4
        anchors.rightMargin: -4
        symbol: "xmark.circle.fill"
        pixelSize: 11
        color: Palette.secondaryText

        HoverHandler {
            id: removeHover
        }

        MouseArea {
            anchors.fill: parent
            onClicked: chip.shelf.remove(chip.itemId)
        }
    }
}
