import QtQuick
import QtQuick.Templates as T

// The desktop's tooltip, drawn here: a controls style would load a whole style's library and
// types to draw these few tips, and the panel draws everything else itself.
T.ToolTip {
    id: tip

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 3
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 6
    padding: 6
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
    background: Rectangle {
        color: tip.palette.toolTipBase
        border.color: tip.palette.toolTipText
        // A one-point shadow to the lower right.
        Rectangle {
            z: -1
            x: 1
            y: 1
            width: parent.width
            height: parent.height
            color: tip.palette.shadow
            opacity: 0.5
        }
    }
}
