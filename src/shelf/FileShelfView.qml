// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick
import QtQuick.Layouts

// The files page: the AirDrop zone, a hairline, and the shelf of chips (or a dashed
// placeholder while the shelf is empty), each shown as its component is enabled.
Item {
    id: root
    required property FileShelfStore shelf
    required property Preferences preferences

    readonly property bool showsAirDrop: preferences.enabledComponents.indexOf("airdrop") >= 0
    readonly property bool showsShelf: preferences.enabledComponents.indexOf("shelf") >= 0
    // True while a chip's drag is out: it runs inside that chip, which must live until it ends.
    property bool isDraggingOut: false

    objectName: "fileShelfView"
    implicitHeight: 120
    height: 120

    RowLayout {
        anchors.fill: parent
        spacing: 12

        AirDropZone {
            objectName: "airDropZone"
            visible: root.showsAirDrop
            shelf: root.shelf
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 62
            Layout.preferredHeight: 56
        }

        Rectangle {
            objectName: "shelfDivider"
            visible: root.showsAirDrop && root.showsShelf
            color: Palette.hairline
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 1
            Layout.preferredHeight: 44
        }

        Item {
            id: placeholder
            objectName: "shelfPlaceholder"
            visible: root.showsShelf && root.shelf.count === 0
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredHeight: 76

            readonly property real radius: 10

            DashedRoundedRectangle {
                objectName: "placeholderOutline"
                anchors.fill: parent
                radius: placeholder.radius
                strokeColor: Qt.rgba(Palette.primaryText.r, Palette.primaryText.g, Palette.primaryText.b, 0.14)
                strokeWidth: 1
                dashPattern: [4, 4]
            }

            Text {
                objectName: "placeholderText"
                anchors.centerIn: parent
                text: "Drop files here"
                font.pixelSize: 11
                color: Palette.mutedText
            }
        }

        // Only the chips in view exist, and those that scroll out are reused for those that
        // scroll in: a shelf of any length costs a screenful.
        ListView {
            id: scroller
            objectName: "shelfScroller"
            visible: root.showsShelf && root.shelf.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            orientation: ListView.Horizontal
            spacing: 10
            // Room for the last chip's remove button, which sticks out 4 to the right.
            rightMargin: 4
            reuseItems: true
            // Pressing and moving on a chip drags the file out, so only the wheel scrolls.
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            model: root.shelf
            delegate: ShelfChip {
                shelf: root.shelf
                // Centred in the row; the list places chips along it only.
                y: (scroller.height - height) / 2
                Drag.onActiveChanged: root.isDraggingOut = Drag.active
            }

            WheelHandler {
                objectName: "shelfWheel"
                target: null
                onWheel: (event) => {
                    const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
                    const least = scroller.originX - scroller.leftMargin
                    const most = Math.max(least, scroller.originX + scroller.contentWidth + scroller.rightMargin - scroller.width)
                    scroller.contentX = Math.min(most, Math.max(least, scroller.contentX - delta / 2))
                }
            }
        }

        Item {
            objectName: "shelfSpacer"
            visible: !root.showsShelf
            Layout.fillWidth: true
        }
    }
}
