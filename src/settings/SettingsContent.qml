// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick
import QtQuick.Layouts

// The settings window's content, in the desktop's palette: a switch per mode, a checkbox per
// component of a mode that has more than one, the usage help, the start-at-login switch, the
// version and Quit. Every control shows the preferences as they are; a click writes through them.
Rectangle {
    id: root
    required property Preferences preferences
    required property SettingsControls controls

    objectName: "settingsContent"
    width: 340
    height: implicitHeight
    implicitHeight: content.implicitHeight + 2 * 18
    color: palette.window

    readonly property var colors: palette.active

    ColumnLayout {
        id: content
        x: 18
        y: 18
        width: root.width - 2 * 18
        spacing: 16

        Text {
            objectName: "heading"
            // Centred in its line as a label centres it.
            Layout.preferredHeight: implicitHeight - 1
            topPadding: 1
            text: "Modes"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: root.colors.windowText
            renderType: Text.NativeRendering
        }

        ColumnLayout {
            spacing: 12
            Repeater {
                model: ModuleInfo.allModules
                ColumnLayout {
                    id: section
                    required property string modelData
                    readonly property bool isOn: root.preferences.enabledModules.indexOf(modelData) >= 0
                    readonly property var components: ModuleInfo.components(modelData)
                    Layout.fillWidth: true
                    spacing: 5

                    SettingsSwitch {
                        objectName: "modeSwitch." + section.modelData
                        Layout.fillWidth: true
                        symbol: ModuleInfo.symbol(section.modelData)
                        text: ModuleInfo.title(section.modelData)
                        on: section.isOn
                        onClicked: root.preferences.setModuleEnabled(section.modelData, !section.isOn)
                    }

                    // A mode that is off keeps its components, shown dimmed and out of reach.
                    ColumnLayout {
                        objectName: "components." + section.modelData
                        visible: section.components.length >= 2
                        enabled: section.isOn
                        opacity: section.isOn ? 1.0 : 0.4
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        spacing: 3
                        Repeater {
                            model: section.components.length >= 2 ? section.components : []
                            SettingsCheckBox {
                                required property string modelData
                                objectName: "componentCheck." + modelData
                                text: ModuleInfo.componentTitle(modelData)
                                on: root.preferences.enabledComponents.indexOf(modelData) >= 0
                                onClicked: root.preferences.setComponentEnabled(modelData, !on)
                            }
                        }
                    }
                }
            }
        }

        Text {
            objectName: "help"
            Layout.fillWidth: true
            text: "Hover the notch to open. Use the arrows, or Ctrl+\u2190 / Ctrl+\u2192, to cycle modes."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: root.colors.placeholderText
            renderType: Text.NativeRendering
        }

        SettingsSwitch {
            objectName: "startAtLogin"
            visible: root.controls.hasLoginItem
            Layout.fillWidth: true
            symbol: "power"
            text: "Start Pellori at login"
            on: root.controls.startAtLogin
            onClicked: root.controls.setStartAtLogin(!on)
        }

        // A sunken line: the palette's dark over its light.
        Item {
            objectName: "divider"
            Layout.fillWidth: true
            implicitHeight: 3
            Rectangle { width: parent.width; height: 1; color: root.colors.dark }
            Rectangle { y: 1; width: parent.width; height: 1; color: root.colors.light }
        }

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "version"
                // Centred on the button, rounded up as a label rounds.
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: Math.floor((quit.implicitHeight - implicitHeight) / 2)
                text: root.controls.versionText
                font.pixelSize: 11
                color: root.colors.placeholderText
                renderType: Text.NativeRendering
            }
            Item { Layout.fillWidth: true }
            SettingsButton {
                id: quit
                objectName: "quit"
                Layout.alignment: Qt.AlignVCenter
                text: "Quit"
                onClicked: root.controls.quit()
            }
        }
    }
}
