// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// The small square emblem of the panel's top bar. A "mascot" image shipped in the resources
// takes the place of the drawn emblem; the clip, the border and the name apply to both.
Item {
    id: mascot

    property real size: 18
    property url imageSource: "qrc:/Pellori/mascot.png"

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Pellori"

    RoundedImage {
        id: image
        objectName: "mascotImage"
        anchors.fill: parent
        source: mascot.imageSource
        radius: 0.3 * mascot.size
        visible: isLoaded
    }

    // Needs no clip of its own: its back's corners (0.42) lie inside the 0.3 outline.
    Item {
        objectName: "mascotDrawn"
        anchors.fill: parent
        visible: !image.isLoaded

        Rectangle {
            anchors.fill: parent
            radius: 0.42 * mascot.size
            color: Qt.rgba(Palette.primaryText.r, Palette.primaryText.g, Palette.primaryText.b, 0.07)
        }

        Row {
            anchors.centerIn: parent
            spacing: 0.16 * mascot.size

            Repeater {
                model: 2
                delegate: Rectangle {
                    objectName: "mascotEye"
                    width: 0.22 * mascot.size
                    height: 0.34 * mascot.size
                    radius: width / 2
                    color: Palette.accent

                    Rectangle {
                        objectName: "mascotPupil"
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: parent.top
                        anchors.topMargin: 0.06 * mascot.size
                        width: 0.08 * mascot.size
                        height: width
                        radius: width / 2
                        color: Palette.primaryText
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "mascotBorder"
        anchors.fill: parent
        radius: 0.3 * mascot.size
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(Palette.primaryText.r, Palette.primaryText.g, Palette.primaryText.b, 0.12)
    }
}
