// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// The AirDrop target beside the shelf: the files dropped on it, or on a click the whole shelf, go
// to the sharing service (the user's paired devices). The service brings no picture of its own,
// so the zone shows its symbol; where there is no service nothing visible happens, and the
// drops that end on it still stay off the shelf.
Item {
    id: zone
    required property FileShelfStore shelf

    readonly property bool isTargeted: dropArea.containsDrag
    readonly property bool isHovering: hover.hovered

    // Changes of isTargeted are eased; changes of isHovering are not.
    property real targeted: isTargeted ? 1 : 0
    Behavior on targeted {
        NumberAnimation {
            duration: 120
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    function mix(a, b, t) {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                       a.a + (b.a - a.a) * t)
    }
    function primary(alpha) {
        return Qt.rgba(Palette.primaryText.r, Palette.primaryText.g, Palette.primaryText.b, alpha)
    }

    objectName: "airDropZone"
    width: 62
    height: 56

    HoverTip {
        objectName: "airDropTip"
        text: "Drop files to AirDrop them, or click to send the whole tray"
        visible: zone.isHovering
        delay: 800
    }

    Rectangle {
        objectName: "airDropBackground"
        anchors.fill: parent
        radius: 8
        color: zone.primary(zone.isHovering ? 0.10 : 0.05 + 0.05 * zone.targeted)
    }

    Column {
        anchors.centerIn: parent
        spacing: 3

        SymbolIcon {
            objectName: "airDropSymbol"
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "dot.radiowaves.up.forward"
            pixelSize: 15
            weight: Font.Medium
        }

        Text {
            objectName: "airDropTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "AirDrop"
            font.pixelSize: 9
            font.weight: Font.Medium
            color: zone.mix(Palette.secondaryText, Palette.accent, zone.targeted)
        }
    }

    Rectangle {
        objectName: "airDropOutline"
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(Palette.accent.r, Palette.accent.g, Palette.accent.b, 0.6 * zone.targeted)
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        objectName: "airDropTap"
        onTapped: zone.shelf.sendShelfByAirDrop()
    }

    DropArea {
        id: dropArea
        objectName: "airDropDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: (drag) => {
            if (!zone.shelf.hasFileURLs(drag.urls)) {
                drag.accepted = false
                return
            }
            drag.accept(Qt.CopyAction)
        }
        // Taken at once, so the files stay off the shelf; they are sent once their URLs are in.
        onDropped: (drop) => {
            drop.accept(Qt.CopyAction)
            zone.shelf.sendByAirDrop(drop.urls)
        }
    }
}
