// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick
import QtQuick.Templates as T

// The bar under the page: names the current mode (or the settings page) and, when there is
// somewhere to go, steps through the configured modes.
Item {
    id: switcher

    required property NotchController controller
    required property Preferences preferences

    readonly property bool canCycle: !controller.isShowingSettings && preferences.configuredModules.length > 1

    implicitHeight: 22

    component Chevron: T.AbstractButton {
        id: chevron
        property string symbol
        width: 22
        height: 22
        padding: 0
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        anchors.verticalCenter: parent.verticalCenter
        background: Item {}
        contentItem: SymbolIcon {
            symbol: chevron.symbol
            pixelSize: 10
            weight: Font.DemiBold
            color: Palette.mutedText
        }
    }

    Chevron {
        objectName: "previousModule"
        anchors.left: parent.left
        symbol: "chevron.left"
        visible: switcher.canCycle
        onClicked: switcher.controller.cycle(-1)
    }

    Row {
        objectName: "switcherLabel"
        anchors.centerIn: parent
        spacing: 5

        SymbolIcon {
            objectName: "switcherSymbol"
            anchors.verticalCenter: parent.verticalCenter
            symbol: switcher.controller.isShowingSettings ? "gearshape" : ModuleInfo.symbol(switcher.controller.module)
            pixelSize: 9
            weight: Font.DemiBold
            color: Palette.secondaryText
        }
        Text {
            objectName: "switcherTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: (switcher.controller.isShowingSettings ? "Settings"
                                                         : ModuleInfo.title(switcher.controller.module)).toUpperCase()
            textFormat: Text.PlainText
            font.pixelSize: 9
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
            color: Palette.secondaryText
        }
    }

    Chevron {
        objectName: "nextModule"
        anchors.right: parent.right
        symbol: "chevron.right"
        visible: switcher.canCycle
        onClicked: switcher.controller.cycle(1)
    }
}
