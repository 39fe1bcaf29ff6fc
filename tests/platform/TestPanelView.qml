// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A stand-in root view for the platform tests: an opaque card with one text field, drawn at
// the frame the panel is given inside its window.
Item {
    required property real notchHeight
    required property bool isRealNotch
    required property QtObject store
    required property QtObject shelf
    required property QtObject music
    required property QtObject clipboard
    required property QtObject focusTimer
    required property QtObject preferences
    required property QtObject controller

    property rect frame: Qt.rect(0, 0, width, height)
    property bool isComposited: false

    Rectangle {
        x: parent.frame.x
        y: parent.frame.y
        width: parent.frame.width
        height: parent.frame.height
        color: "#e0402a"
        radius: 8

        TextInput {
            objectName: "field"
            anchors.fill: parent
            anchors.margins: 4
            focus: true
            color: "white"
            font.pixelSize: 14
        }
    }
}
