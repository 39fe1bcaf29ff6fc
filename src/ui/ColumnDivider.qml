// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// The vertical hairline between two columns of a page.
Item {
    implicitWidth: 1
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        color: Palette.hairline
    }
}
