// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A small menu in the desktop's palette, the current entry highlighted: each entry a text shown as
// it is (ampersands included), with its shortcut at the right, dimmed when it cannot be taken, or
// a separator line. The window around it takes the pointer and the keys and reports the pick.
Rectangle {
    id: menu
    // Each: {text, shortcut, enabled, separator}.
    required property var entries
    // The widest text's and the widest shortcut's advance.
    required property real textsWidth
    required property real shortcutsWidth
    // The highlighted entry, -1 for none.
    property int current: -1

    objectName: "popupMenu"
    readonly property var colors: palette.active
    readonly property int entryHeight: metrics.height + 8
    readonly property int separatorHeight: 9
    readonly property int textInset: 28

    implicitWidth: Math.ceil(textInset + textsWidth + (shortcutsWidth > 0 ? 24 + shortcutsWidth : 0) + 24)
    implicitHeight: list.implicitHeight
    width: implicitWidth
    height: implicitHeight
    color: colors.base

    FontMetrics {
        id: metrics
    }

    Column {
        id: list
        width: menu.width
        Repeater {
            model: menu.entries
            Rectangle {
                id: entry
                required property int index
                required property var modelData
                readonly property bool isSeparator: modelData.separator === true
                readonly property bool isEnabled: modelData.enabled !== false
                readonly property bool lit: menu.current === index && isEnabled && !isSeparator
                objectName: "entry." + index
                width: list.width
                height: isSeparator ? menu.separatorHeight : menu.entryHeight
                color: lit ? menu.colors.highlight : "transparent"

                Rectangle {
                    visible: entry.isSeparator
                    x: 1
                    width: parent.width - 2
                    height: 1
                    anchors.verticalCenter: parent.verticalCenter
                    color: Qt.darker(menu.colors.window, 1.2)
                }
                Text {
                    objectName: "label"
                    visible: !entry.isSeparator
                    x: menu.textInset
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.text || ""
                    textFormat: Text.PlainText
                    color: entry.lit ? menu.colors.highlightedText
                                     : entry.isEnabled ? menu.colors.windowText : palette.disabled.windowText
                    renderType: Text.NativeRendering
                }
                Text {
                    objectName: "shortcut"
                    visible: !entry.isSeparator && text !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.shortcut || ""
                    textFormat: Text.PlainText
                    color: entry.lit ? menu.colors.highlightedText
                                     : entry.isEnabled ? menu.colors.windowText : palette.disabled.windowText
                    renderType: Text.NativeRendering
                }
            }
        }
    }

    // The frame over the entries' edges.
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Qt.darker(menu.colors.window, 1.6)
    }
}
