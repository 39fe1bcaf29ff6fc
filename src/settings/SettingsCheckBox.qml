// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Templates as T

// A checkbox in the settings window, drawn as the desktop's style draws one: a 14-pixel box from
// the palette's base with a check mark, and the label beside it. The box and its label take the
// click; `on` is what it shows, the click only asks for the other.
T.AbstractButton {
    id: control
    property bool on: false

    checked: on
    focusPolicy: Qt.StrongFocus
    font.pixelSize: 11

    readonly property var colors: enabled ? palette.active : palette.disabled
    readonly property int indicatorSize: 14
    readonly property int labelSpacing: 5

    implicitWidth: indicatorSize + labelSpacing + metrics.advanceWidth(text)
    implicitHeight: Math.max(metrics.height, indicatorSize) + 5

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: on

    FontMetrics {
        id: metrics
        font: control.font
    }

    contentItem: Item {
        Rectangle {
            id: box
            objectName: "box"
            y: Math.floor((control.height - control.indicatorSize) / 2)
            width: control.indicatorSize
            height: control.indicatorSize
            radius: 1
            border.width: 1
            border.color: Qt.lighter(Qt.darker(control.colors.window, 1.4), 1.1)
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.darker(control.colors.base, 1.15) }
                GradientStop { position: 0.15; color: control.pressed ? Qt.darker(control.colors.base, 1.1) : control.colors.base }
                GradientStop { position: 1; color: control.pressed ? Qt.darker(control.colors.base, 1.1) : control.colors.base }
            }

            Canvas {
                id: mark
                objectName: "checkMark"
                anchors.fill: parent
                visible: control.on
                readonly property color markColor: Qt.darker(control.colors.text, 1.2)
                onMarkColorChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    const h = height;
                    const padding = 1 + h * 0.13;
                    ctx.strokeStyle = markColor;
                    ctx.lineWidth = 1.8;
                    ctx.lineCap = "square";
                    ctx.lineJoin = "bevel";
                    ctx.translate(0.5, 0.5);
                    ctx.beginPath();
                    ctx.moveTo(padding + h * 0.11, h * 0.47);
                    ctx.lineTo(h * 0.5, h - padding);
                    ctx.lineTo(h - padding, padding);
                    ctx.stroke();
                }
            }
        }
        Text {
            objectName: "label"
            x: control.indicatorSize + control.labelSpacing
            width: control.width - x
            height: control.height
            text: control.text
            font: control.font
            color: control.colors.windowText
            verticalAlignment: Text.AlignVCenter
            renderType: Text.NativeRendering
        }
        Rectangle {
            visible: control.visualFocus
            x: box.x - 2
            y: box.y - 2
            width: box.width + 4
            height: box.height + 4
            radius: 3
            color: "transparent"
            border.width: 1
            border.color: control.colors.highlight
        }
    }
}
