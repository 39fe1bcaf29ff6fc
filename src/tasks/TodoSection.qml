// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// The composer for new tasks on top and the list of tasks, newest first, below it.
Item {
    id: section
    required property TodoStore store
    required property NotchController controller

    property string draft: ""
    // Qt Quick gives the caret also in a window that has no keyboard (a Wayland compositor gives it
    // only on a click): only a caret that can be typed into holds the panel open.
    readonly property bool isComposerFocused: composer.activeFocus && Window.active

    // While the composer has the caret the panel stays open.
    onIsComposerFocusedChanged: controller.isPinned = isComposerFocused
    Component.onCompleted: composer.forceActiveFocus()
    // The pages are built once and kept: a page shown anew starts with an empty composer, as a
    // new one would, so that a title left half typed is not added by the next Return.
    onVisibleChanged: {
        if (visible)
            composer.forceActiveFocus()
        else
            draft = ""
    }
    // A page torn down with the caret in it must not leave the panel pinned.
    Component.onDestruction: if (isComposerFocused) controller.isPinned = false

    Item {
        id: composerRow
        objectName: "composer"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 38

        SymbolIcon {
            id: plus
            objectName: "composerSymbol"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            symbol: "plus"
            pixelSize: 11
            weight: Font.Bold
            color: Palette.mutedText
        }

        TextInput {
            id: composer
            objectName: "composerField"
            anchors.left: plus.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            focus: true
            font.pixelSize: 13
            color: Palette.primaryText
            selectByMouse: true
            text: section.draft
            onTextEdited: section.draft = text
            onAccepted: {
                section.store.add(section.draft)
                section.draft = ""
            }

            Text {
                objectName: "composerPlaceholder"
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                visible: composer.text.length === 0 && composer.preeditText.length === 0
                text: "Add a task"
                textFormat: Text.PlainText
                font: composer.font
                color: Palette.mutedText
            }
        }
    }

    ListView {
        id: list
        objectName: "todoList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: composerRow.bottom
        anchors.bottom: parent.bottom
        clip: true
        spacing: 0
        boundsBehavior: Flickable.StopAtBounds
        model: section.store
        reuseItems: true
        delegate: TodoRow {
            width: ListView.view.width
            store: section.store
        }
    }
}
