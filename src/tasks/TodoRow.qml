// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// One task: the check button, the title, and a remove button that shows while hovered.
Item {
    id: row
    required property todo todo
    required property TodoStore store

    readonly property bool isDone: todo.isDone
    readonly property bool isHovering: hover.hovered

    // Ease-out over 0.12 s for every change of isDone and of the hover.
    component Fade: NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    component Tint: ColorAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }

    // The list reuses rows for other tasks as it scrolls; a row taking a new task shows it as
    // it is, without fading from the previous one.
    property bool isAnimated: true
    ListView.onPooled: isAnimated = false
    ListView.onReused: isAnimated = true

    implicitHeight: 28
    height: 28

    HoverHandler { id: hover }

    Item {
        id: check
        objectName: "checkButton"
        readonly property string symbol: row.isDone ? "checkmark.circle.fill" : "circle"
        property color color: row.isDone ? Palette.accent : Palette.mutedText
        Behavior on color { enabled: row.isAnimated; Tint {} }

        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: Math.max(open.implicitWidth, done.implicitWidth)
        implicitHeight: Math.max(open.implicitHeight, done.implicitHeight)
        width: implicitWidth
        height: implicitHeight

        // The two symbols cross-fade.
        SymbolIcon {
            id: open
            anchors.centerIn: parent
            symbol: "circle"
            pixelSize: 12
            color: check.color
            opacity: row.isDone ? 0 : 1
            Behavior on opacity { enabled: row.isAnimated; Fade {} }
        }
        SymbolIcon {
            id: done
            anchors.centerIn: parent
            symbol: "checkmark.circle.fill"
            pixelSize: 12
            color: check.color
            opacity: row.isDone ? 1 : 0
            Behavior on opacity { enabled: row.isAnimated; Fade {} }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: row.store.toggle(row.todo)
        }
    }

    Text {
        id: title
        objectName: "todoTitle"
        anchors.left: check.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        // Spacing 10, a flexible gap of at least 8, spacing 10, then the remove button.
        width: Math.max(0, Math.min(implicitWidth, row.width - check.width - remove.width - 38))
        text: row.todo.title
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: row.isDone ? Palette.mutedText : Palette.secondaryText
        Behavior on color { enabled: row.isAnimated; Tint {} }
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        maximumLineCount: 1

        Rectangle {
            id: strike
            objectName: "strikeThrough"
            x: 0
            y: title.baselineOffset - metrics.strikeOutPosition - height / 2
            width: title.contentWidth
            height: Math.max(1, metrics.lineWidth)
            color: Palette.mutedText
            opacity: row.isDone ? 1 : 0
            Behavior on opacity { enabled: row.isAnimated; Fade {} }
        }
        FontMetrics { id: metrics; font: title.font }
    }

    Item {
        id: remove
        objectName: "removeButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: xmark.implicitWidth
        height: xmark.implicitHeight
        opacity: row.isHovering ? 1 : 0
        Behavior on opacity { enabled: row.isAnimated; Fade {} }

        SymbolIcon {
            id: xmark
            symbol: "xmark"
            pixelSize: 9
            weight: Font.Bold
            color: Palette.mutedText
        }
        MouseArea {
            anchors.fill: parent
            onClicked: row.store.remove(row.todo)
        }
    }
}
