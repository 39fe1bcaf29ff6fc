// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick
import QtQuick.Templates as T

// A switch in the settings window: a symbol, a title and a sliding switch drawn from the desktop
// palette. The whole row takes the click; `on` is what it shows, the click only asks for the other.
T.AbstractButton {
    id: control
    property string symbol
    property bool on: false

    checked: on
    focusPolicy: Qt.StrongFocus
    font.pixelSize: 12
    font.weight: Font.Medium

    readonly property var colors: enabled ? palette.active : palette.disabled
    readonly property int trackWidth: 30
    readonly property int trackHeight: 16

    implicitWidth: 16 + 6 + metrics.advanceWidth(text) + 12 + trackWidth + 2
    implicitHeight: Math.max(metrics.height, trackHeight) + 4

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: on

    FontMetrics {
        id: metrics
        font: control.font
    }

    contentItem: Item {
        Text {
            objectName: "symbol"
            x: (16 - width) / 2
            y: Math.floor((control.height - height) / 2)
            width: control.font.pixelSize
            height: control.font.pixelSize
            text: Symbols.glyph(control.symbol)
            textFormat: Text.PlainText
            font.family: Symbols.family
            font.pixelSize: control.font.pixelSize
            color: control.colors.windowText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            renderType: Text.NativeRendering
        }
        Text {
            objectName: "title"
            x: 22
            width: control.width - 22 - 12 - control.trackWidth
            height: control.height
            text: control.text
            font: control.font
            color: control.colors.windowText
            verticalAlignment: Text.AlignVCenter
            renderType: Text.NativeRendering
        }
        // The track and the knob as the pen of a 1-pixel line draws them, on the half pixel.
        Rectangle {
            id: track
            objectName: "track"
            x: control.width - control.trackWidth - 1 - 0.5
            y: (control.height - control.trackHeight) / 2 - 0.5
            width: control.trackWidth + 1
            height: control.trackHeight + 1
            radius: height / 2
            border.width: 1
            border.color: control.colors.mid
            color: control.on ? control.colors.highlight : control.colors.button
            antialiasing: true

            Rectangle {
                objectName: "knob"
                readonly property real size: control.trackHeight - 4
                x: control.on ? track.width - 0.5 - 2 - size - 0.5 : 0.5 + 2 - 0.5
                y: 2
                width: size + 1
                height: size + 1
                radius: width / 2
                border.width: 1
                border.color: control.colors.mid
                color: control.on ? control.colors.highlightedText : control.colors.base
                antialiasing: true
            }
        }
        // Keyboard focus, as the desktop style marks it: only after the keyboard moved it.
        Rectangle {
            visible: control.visualFocus
            x: Math.floor(track.x + 0.5) - 2
            y: Math.floor(track.y + 0.5) - 2
            width: control.trackWidth + 4
            height: control.trackHeight + 4
            radius: 3
            color: "transparent"
            border.width: 1
            border.color: control.colors.highlight
        }
    }
}
