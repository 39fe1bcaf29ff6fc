// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Templates as T

// A push button in the settings window, drawn as the desktop's style draws one: a rounded frame
// around a gentle gradient of the button colour, darker while pressed.
T.Button {
    id: control
    focusPolicy: Qt.StrongFocus

    readonly property var colors: enabled ? palette.active : palette.disabled

    implicitWidth: Math.max(80, metrics.advanceWidth(text) + 24)
    implicitHeight: Math.max(22, metrics.height + 8)

    FontMetrics {
        id: metrics
        font: control.font
    }

    background: Rectangle {
        radius: 2
        border.width: 1
        border.color: Qt.darker(control.colors.window, 1.4)
        gradient: Gradient {
            GradientStop { position: 0; color: control.down ? Qt.darker(control.colors.button, 1.1) : Qt.lighter(control.colors.button, 1.06) }
            GradientStop { position: 1; color: control.down ? Qt.darker(control.colors.button, 1.1) : Qt.darker(control.colors.button, 1.01) }
        }
        Rectangle {
            visible: control.visualFocus
            anchors.fill: parent
            anchors.margins: 2
            radius: 2
            color: "transparent"
            border.width: 1
            border.color: control.colors.highlight
        }
    }

    contentItem: Text {
        objectName: "label"
        text: control.text
        font: control.font
        color: control.colors.buttonText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        renderType: Text.NativeRendering
    }
}
