// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Templates as T
import QtQuick.Window

// The desktop's tooltip for the item it sits in, shown `delay` ms after it becomes visible and
// hidden as soon as it is not. On X11 it is a small window of its own above the item (below it
// where the screen's top edge leaves no room), kept inside the screen: drawn inside the panel, the
// card's outline and the window's edges would cut it. Elsewhere (a Wayland layer surface takes no
// windows placed by position) it is drawn inside the panel's window as before.
Item {
    id: tip

    property string text
    property int delay: 0
    // The tip is on screen.
    readonly property bool opened: windowed ? tipWindow.item !== null && tipWindow.item.visible
                                            : inPanel.item !== null && inPanel.item.opened
    // Where the tip is on screen, in global coordinates (empty while closed).
    readonly property rect screenRect: windowed && tipWindow.item !== null
                                       ? Qt.rect(tipWindow.item.x, tipWindow.item.y, tipWindow.item.width, tipWindow.item.height)
                                       : Qt.rect(0, 0, 0, 0)

    readonly property bool windowed: !Qt.platform.pluginName.startsWith("wayland")
    // Space kept to the screen's edges and to the item.
    readonly property int margin: 6
    readonly property int gap: 3

    // The delay is out while the tip is to show.
    property bool due: false
    onVisibleChanged: {
        due = false
        if (visible)
            wait.restart()
        else
            wait.stop()
    }
    Component.onCompleted: if (visible) wait.restart()

    Timer {
        id: wait
        interval: Math.max(0, tip.delay)
        onTriggered: tip.due = true
    }

    Loader {
        id: tipWindow
        active: tip.windowed && tip.due && tip.visible && tip.text.length > 0
        sourceComponent: Window {
            id: window
            objectName: "hoverTipWindow"
            // Over everything, never focused, and the pointer passes through to what lies below,
            // so the item under the tip keeps its hover.
            flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus | Qt.WindowTransparentForInput
            color: "transparent"
            // The item's place on screen when the tip came up; the tip opens only on an item at rest.
            readonly property point origin: tip.parent ? tip.parent.mapToGlobal(0, 0) : Qt.point(0, 0)
            readonly property real anchorWidth: tip.parent ? tip.parent.width : 0
            readonly property real anchorHeight: tip.parent ? tip.parent.height : 0
            readonly property rect area: Qt.rect(tip.Screen.virtualX, tip.Screen.virtualY, tip.Screen.width, tip.Screen.height)

            // One point more each way for the shadow.
            width: box.width + 1
            height: box.height + 1
            x: {
                const wanted = Math.round(origin.x + (anchorWidth - box.width) / 2)
                return Math.max(area.x + tip.margin, Math.min(wanted, area.x + area.width - tip.margin - width))
            }
            y: {
                const above = origin.y - tip.gap - height
                const wanted = above >= area.y + tip.margin ? above : origin.y + anchorHeight + tip.gap
                return Math.round(Math.max(area.y + tip.margin, Math.min(wanted, area.y + area.height - tip.margin - height)))
            }
            visible: true

            // A one-point shadow to the lower right.
            Rectangle {
                x: 1
                y: 1
                width: box.width
                height: box.height
                color: box.palette.shadow
                opacity: 0.5
            }
            Rectangle {
                id: box
                objectName: "hoverTipBox"
                // Long texts (a file's path) wrap, anywhere if they have no spaces, rather than
                // run off the screen.
                // Whole pixels, so that the border falls on the window's own.
                width: Math.ceil(Math.min(label.implicitWidth, window.area.width - 2 * tip.margin - 1 - 2 * 6)) + 2 * 6
                height: Math.ceil(label.height) + 2 * 6
                color: palette.toolTipBase
                border.color: palette.toolTipText

                Text {
                    id: label
                    objectName: "hoverTipText"
                    x: 6
                    y: 6
                    width: parent.width - 2 * 6
                    text: tip.text
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: box.palette.toolTipText
                }
            }
        }
    }

    Loader {
        id: inPanel
        active: !tip.windowed
        sourceComponent: T.ToolTip {
            id: popup
            parent: tip.parent
            x: parent ? (parent.width - implicitWidth) / 2 : 0
            y: -implicitHeight - 3
            implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
            implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                     contentHeight + topPadding + bottomPadding)
            margins: 6
            padding: 6
            visible: tip.due && tip.visible && tip.text.length > 0
            closePolicy: T.Popup.NoAutoClose
            text: tip.text

            contentItem: Text {
                text: popup.text
                font: popup.font
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: popup.palette.toolTipText
            }
            background: Rectangle {
                color: popup.palette.toolTipBase
                border.color: popup.palette.toolTipText
                Rectangle {
                    z: -1
                    x: 1
                    y: 1
                    width: parent.width
                    height: parent.height
                    color: popup.palette.shadow
                    opacity: 0.5
                }
            }
        }
    }
}
