// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick
import QtQuick.Layouts

// The tasks page: the to-do section and the focus timer column side by side, each shown only
// when its component is enabled, with a divider between them when both are.
Item {
    id: page
    required property Preferences preferences
    required property FocusTimer focusTimer
    required property TodoStore store
    required property NotchController controller

    readonly property bool showsTodos: preferences.enabledComponents.indexOf("todos") >= 0
    readonly property bool showsFocusTimer: preferences.enabledComponents.indexOf("focusTimer") >= 0

    implicitHeight: 120

    RowLayout {
        objectName: "tasksRow"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 120
        spacing: 12

        // Loaders, so a hidden part holds no state and no keyboard focus; hidden loaders also
        // take no room or spacing in the row.
        Loader {
            objectName: "todoSectionLoader"
            active: page.showsTodos
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: TodoSection {
                objectName: "todoSection"
                store: page.store
                controller: page.controller
            }
        }

        ColumnDivider {
            objectName: "columnDivider"
            visible: page.showsTodos && page.showsFocusTimer
            Layout.fillHeight: true
            Layout.preferredWidth: 1
        }

        Loader {
            objectName: "focusTimerLoader"
            active: page.showsFocusTimer
            visible: active
            Layout.fillWidth: !page.showsTodos
            Layout.preferredWidth: page.showsTodos ? 150 : -1
            Layout.fillHeight: true
            sourceComponent: FocusTimerColumn {
                objectName: "focusTimerColumn"
                focusTimer: page.focusTimer
                controller: page.controller
            }
        }
    }
}
