// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// The focus timer's column: a large clock that can be clicked and typed into, and the play or
// pause and reset buttons under it.
Item {
    id: column
    required property FocusTimer focusTimer
    required property NotchController controller

    property string draft: ""
    readonly property bool isEditing: field.activeFocus

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight

    function showRemaining() { draft = focusTimer.format(focusTimer.remaining) }

    // Return in the field: a typed length starts at once; an empty field starts what is set.
    function submit() {
        const typed = focusTimer.trimmedTyped(draft)
        if (typed.length === 0) {
            focusTimer.start()
        } else if (focusTimer.setTyped(typed)) {
            focusTimer.start()
        } else {
            draft = ""
        }
    }

    onIsEditingChanged: {
        controller.isPinned = isEditing
        if (isEditing) {
            draft = ""
        } else {
            focusTimer.setTyped(draft)
            showRemaining()
        }
    }

    Component.onCompleted: if (!focusTimer.isRunning) showRemaining()
    // Hidden with a length half typed: it is dropped, not applied, and the column comes back as a
    // new one would, showing the time left.
    onVisibleChanged: {
        if (visible)
            return
        draft = ""
        if (field.activeFocus)
            field.focus = false
        else if (!focusTimer.isRunning)
            showRemaining()
    }
    Component.onDestruction: if (isEditing) controller.isPinned = false

    Connections {
        target: column.focusTimer
        function onIsRunningChanged() {
            if (column.focusTimer.isRunning) {
                // The field goes away, and so does its keyboard focus.
                if (field.activeFocus)
                    field.focus = false
            } else if (!column.isEditing) {
                column.showRemaining()
            }
        }
        // A reset while paused must not leave the paused time standing in the field.
        function onRemainingChanged() {
            if (!column.focusTimer.isRunning && !column.isEditing)
                column.showRemaining()
        }
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Item {
            id: clock
            width: parent.width
            height: Math.max(field.implicitHeight, running.implicitHeight)

            TextInput {
                id: field
                objectName: "clockField"
                anchors.fill: parent
                visible: !column.focusTimer.isRunning
                horizontalAlignment: TextInput.AlignHCenter
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                font.pixelSize: 26
                font.weight: Font.DemiBold
                color: Palette.primaryText
                selectByMouse: true
                text: column.draft
                onTextEdited: column.draft = text
                onAccepted: column.submit()

                readonly property string tip: "Type minutes and seconds, then press Return"
                HoverHandler { id: fieldHover }
                HoverTip {
                    objectName: "clockTip"
                    text: parent.tip
                    visible: fieldHover.hovered
                    delay: 700
                }

                Text {
                    objectName: "clockPlaceholder"
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    visible: field.text.length === 0 && field.preeditText.length === 0
                    text: column.focusTimer.format(column.focusTimer.duration)
                    textFormat: Text.PlainText
                    font: field.font
                    color: Palette.mutedText
                }
            }

            Text {
                id: running
                objectName: "runningClock"
                anchors.centerIn: parent
                visible: column.focusTimer.isRunning
                text: column.focusTimer.format(column.focusTimer.remaining)
                textFormat: Text.PlainText
                font.pixelSize: 26
                font.weight: Font.DemiBold
                color: Palette.accent
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            Item {
                objectName: "playPauseButton"
                width: 24
                height: 24
                readonly property string symbol: column.focusTimer.isRunning ? "pause.fill" : "play.fill"

                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: Palette.primaryText
                    opacity: 0.1
                }
                SymbolIcon {
                    anchors.centerIn: parent
                    symbol: parent.symbol
                    pixelSize: 10
                    color: Palette.primaryText
                    opacity: 0.85
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: column.focusTimer.isRunning ? column.focusTimer.pause() : column.focusTimer.start()
                }
            }

            Item {
                objectName: "resetButton"
                width: 24
                height: 24
                readonly property string tip: "Back to " + column.focusTimer.format(column.focusTimer.duration)

                SymbolIcon {
                    anchors.centerIn: parent
                    symbol: "arrow.counterclockwise"
                    pixelSize: 10
                    weight: Font.DemiBold
                    color: Palette.mutedText
                }
                HoverHandler { id: resetHover }
                HoverTip {
                    objectName: "resetTip"
                    text: parent.tip
                    visible: resetHover.hovered
                    delay: 700
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: column.focusTimer.reset()
                }
            }
        }
    }
}
