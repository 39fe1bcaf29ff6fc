// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick
import QtQuick.Layouts

// One mode on the in-panel settings page: its switch, symbol and title, and the way into its
// components when it has more than one. The row itself only tints under the pointer.
Item {
    id: row
    required property string module
    required property Preferences preferences
    signal openDetail()

    readonly property bool isOn: preferences.enabledModules.indexOf(module) >= 0
    readonly property bool hasDetail: ModuleInfo.components(module).length >= 2
    readonly property bool isHovering: hover.hovered

    objectName: "modeRow." + module
    implicitHeight: 30
    height: 30

    HoverHandler { id: hover }

    Rectangle {
        objectName: "hoverBackground"
        anchors.fill: parent
        radius: 6
        color: Palette.primaryText
        opacity: row.isHovering ? 0.05 : 0
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 10

        Item {
            objectName: "switch"
            implicitWidth: switchIcon.implicitWidth
            implicitHeight: switchIcon.implicitHeight
            Accessible.role: Accessible.CheckBox
            Accessible.name: ModuleInfo.title(row.module)
            Accessible.checked: row.isOn

            SymbolIcon {
                id: switchIcon
                objectName: "switchIcon"
                symbol: row.isOn ? "checkmark.circle.fill" : "circle"
                pixelSize: 13
                color: row.isOn ? Palette.accent : Palette.mutedText
            }
            MouseArea {
                anchors.fill: parent
                onClicked: row.preferences.setModuleEnabled(row.module, !row.isOn)
            }
        }

        Item {
            implicitWidth: 16
            implicitHeight: modeSymbol.implicitHeight
            SymbolIcon {
                id: modeSymbol
                objectName: "modeSymbol"
                anchors.centerIn: parent
                symbol: ModuleInfo.symbol(row.module)
                pixelSize: 11
                color: row.isOn ? Palette.secondaryText : Palette.mutedText
            }
        }

        Text {
            objectName: "title"
            text: ModuleInfo.title(row.module)
            font.pixelSize: 12
            color: row.isOn ? Palette.primaryText : Palette.mutedText
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }

        Item {
            objectName: "detailButton"
            visible: row.hasDetail
            enabled: row.isOn
            opacity: row.isOn ? 1 : 0.3
            implicitWidth: detailLabel.implicitWidth
            implicitHeight: detailLabel.implicitHeight
            Accessible.role: Accessible.Button
            Accessible.name: ModuleInfo.title(row.module)

            Row {
                id: detailLabel
                spacing: 4
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "gearshape"
                    pixelSize: 10
                    color: Palette.mutedText
                }
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "chevron.right"
                    pixelSize: 8
                    weight: Font.DemiBold
                    color: Palette.mutedText
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: row.openDetail()
            }
        }
    }
}
