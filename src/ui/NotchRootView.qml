// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// The view hosted in the panel: the transparent closed face over the notch, or the open card
// (OpenSheet.qml, built after the strip's first frame). The face is drawn at `frame`, the
// rectangle the controller animates; the window around it keeps its size.
Item {
    id: root

    required property real notchHeight
    required property bool isRealNotch
    required property TodoStore store
    required property FileShelfStore shelf
    required property MusicController music
    required property ClipboardStore clipboard
    required property FocusTimer focusTimer
    required property Preferences preferences
    required property NotchController controller

    // Where the face is drawn; the host moves it as the panel's frame animates.
    property rect frame: Qt.rect(0, 0, width, height)
    // Whether a compositor blends the window with the desktop: without one the shadow is not shown.
    property bool isComposited: true
    // The open card's size, where the host knows it: the card's content is laid out at it.
    property size openSize: Qt.size(0, 0)
    // Set once the program has started: the card and the configured pages are then built ahead
    // of the first open and kept.
    property bool isPrebuilt: false
    onIsPrebuiltChanged: if (isPrebuilt) sheet.buildAhead()
    // How many pages are built ahead so far, one after the other: each page's types are read on
    // the loader thread and its items made in short slices, so that a hover in the meantime is
    // not held up.
    property int prebuiltPages: 0
    // Which face shows; the host shapes the window after it.
    readonly property bool showsCard: controller.isOpen
    // A chip of the open sheet is being dragged out: the drag runs inside that chip.
    property bool isDraggingOut: false
    // The growing card shows a picture of the sheet, not the sheet itself.
    property bool isSheetPictured: false
    // Where the open sheet lives, and the face whose card shows it.
    readonly property Item sheetHost: sheetHostItem
    readonly property Item cardFace: face

    // Both faces switch at once; the frame's own animation gives the motion.
    PanelFace {
        id: face
        objectName: "face"
        rect: root.frame

        // Beneath both faces, so that drop targets inside a page take their drags first and
        // everything else, the closed notch included, lands here.
        ShelfDropTarget {
            anchors.fill: parent
            controller: root.controller
            shelf: root.shelf
            ignoresDrags: root.isDraggingOut
        }

        Loader {
            anchors.fill: parent
            active: !root.controller.isOpen
            sourceComponent: closedFace
        }
        LazyLoader {
            id: sheet
            anchors.fill: parent
            file: "OpenSheet.qml"
            objects: ({ root: root })
            // A chip dragged out of the panel carries the drag until it ends, also after the panel
            // closed under it: the sheet stays, hidden, until then.
            isWanted: root.controller.isOpen || root.isDraggingOut
            visible: root.controller.isOpen
            enabled: visible
        }
    }

    // The open sheet's content sits here, out of the face: the face moves and resizes at every
    // step of the animation, and the software renderer walks every node below an item that
    // moved. Here it stays put, centred where the open card shows it.
    Item {
        id: sheetHostItem
        objectName: "sheetHost"
        anchors.fill: parent
        visible: root.controller.isOpen
        enabled: visible

        // Under a resting pointer Qt Quick sends a hover through the items below it at every
        // frame in which something moved. While the card grows, this takes it first; what lies
        // under the pointer has it again once the card is whole.
        MouseArea {
            objectName: "sheetGuard"
            anchors.fill: parent
            z: 1
            enabled: root.isSheetPictured
            hoverEnabled: true
            acceptedButtons: enabled ? Qt.AllButtons : Qt.NoButton
            // A press on the growing card goes on to what it shows; the sheet beyond the card
            // is not there yet and takes none.
            onPressed: mouse => {
                const p = mapToItem(face, mouse.x, mouse.y)
                mouse.accepted = !(p.x >= 0 && p.y >= 0 && p.x < face.width && p.y < face.height - 16)
            }
        }
    }

    Component {
        id: closedFace
        Item {
            objectName: "closedFace"
            // Blended over a light panel the handle alone would vanish: a faint dark rim, one
            // point wide around it, holds it. Without a compositor the strip is dark already.
            Rectangle {
                objectName: "handleRim"
                visible: !root.isRealNotch && root.isComposited
                width: 36
                height: 5
                radius: 2.5
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 2
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(0, 0, 0, 0.4)
            }
            Rectangle {
                objectName: "handle"
                visible: !root.isRealNotch
                width: 34
                height: 3
                radius: 1.5
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 3
                color: Qt.rgba(Palette.primaryText.r, Palette.primaryText.g, Palette.primaryText.b, 0.22)
            }
        }
    }
}
