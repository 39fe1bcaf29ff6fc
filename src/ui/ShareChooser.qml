import QtQuick

// The devices a share may go to, as a small menu in the desktop's palette, the current entry
// highlighted. Names are shown as they are, ampersands included. The window around it takes the
// pointer and the keys and reports the pick.
Rectangle {
    id: menu
    required property var entries
    // The widest name's advance.
    required property real namesWidth
    // The highlighted entry, -1 for none.
    property int current: -1

    objectName: "shareChooser"
    readonly property var colors: palette.active
    readonly property int entryHeight: metrics.height + 8
    readonly property int textInset: 28

    implicitWidth: Math.ceil(textInset + namesWidth + 24)
    implicitHeight: entries.length * entryHeight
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
                required property string modelData
                objectName: "entry." + index
                width: list.width
                height: menu.entryHeight
                color: menu.current === index ? menu.colors.highlight : "transparent"

                Text {
                    id: label
                    objectName: "label"
                    x: menu.textInset
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData
                    textFormat: Text.PlainText
                    color: menu.current === entry.index ? menu.colors.highlightedText : menu.colors.windowText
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
