// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick
import QtQuick.Layouts

// A mode's components on the in-panel settings page, each switched on and off by a click, under
// a back button to the mode list.
Item {
    id: detail
    required property string module
    required property Preferences preferences
    signal back()

    objectName: "moduleDetail"

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 0

        Item {
            objectName: "backButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 24
            Accessible.role: Accessible.Button
            Accessible.name: ModuleInfo.title(detail.module)

            RowLayout {
                anchors.fill: parent
                spacing: 6
                SymbolIcon {
                    symbol: "chevron.left"
                    pixelSize: 10
                    weight: Font.DemiBold
                    color: Palette.secondaryText
                }
                SymbolIcon {
                    symbol: ModuleInfo.symbol(detail.module)
                    pixelSize: 10
                    color: Palette.secondaryText
                }
                Text {
                    objectName: "backTitle"
                    text: ModuleInfo.title(detail.module)
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Palette.secondaryText
                }
                Item { Layout.fillWidth: true }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: detail.back()
            }
        }

        Repeater {
            model: ModuleInfo.components(detail.module)
            Item {
                id: componentRow
                required property string modelData
                readonly property bool isOn: detail.preferences.enabledComponents.indexOf(modelData) >= 0

                objectName: "componentRow." + modelData
                Layout.fillWidth: true
                Layout.preferredHeight: 26
                Accessible.role: Accessible.CheckBox
                Accessible.name: ModuleInfo.componentTitle(modelData)
                Accessible.checked: isOn

                RowLayout {
                    anchors.fill: parent
                    spacing: 10
                    SymbolIcon {
                        objectName: "componentIcon"
                        symbol: componentRow.isOn ? "checkmark.circle.fill" : "circle"
                        pixelSize: 12
                        color: componentRow.isOn ? Palette.accent : Palette.mutedText
                    }
                    Text {
                        objectName: "componentTitle"
                        text: ModuleInfo.componentTitle(componentRow.modelData)
                        font.pixelSize: 12
                        color: componentRow.isOn ? Palette.primaryText : Palette.mutedText
                    }
                    Item { Layout.fillWidth: true }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: detail.preferences.setComponentEnabled(componentRow.modelData, !componentRow.isOn)
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
