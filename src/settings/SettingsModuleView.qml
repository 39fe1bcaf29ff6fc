// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// The settings page inside the panel: the four modes with their switches, and one step further
// in, the components of a mode that has more than one. Reads and writes the preferences only.
Item {
    id: page
    required property Preferences preferences
    // The mode whose components are shown; empty shows the mode list.
    property string focused: ""

    implicitHeight: 120

    // Opening the settings always starts at the mode list, whether the page is made anew or shown again.
    Component.onCompleted: focused = ""
    onVisibleChanged: if (visible) focused = ""

    Column {
        id: modeList
        objectName: "modeList"
        visible: page.focused === ""
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        Repeater {
            model: ModuleInfo.allModules
            ModeRow {
                required property string modelData
                width: modeList.width
                module: modelData
                preferences: page.preferences
                onOpenDetail: page.focused = modelData
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: page.focused !== ""
        sourceComponent: ModuleDetail {
            module: page.focused
            preferences: page.preferences
            onBack: page.focused = ""
        }
    }
}
