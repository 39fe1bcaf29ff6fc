// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick
import QtQuick.Templates as T

// The open card: its shadow and outline, the top bar, the page of the current mode and the mode
// switcher. The root view loads it by its file after the strip's first frame, so that neither its
// types nor the pages' are read before that frame.
Item {
    objectName: "openSheet"
    // The root view, whose objects and state the card shows.
    required property NotchRootView root
    readonly property bool isDraggingOut: page.item !== null && page.item.isDraggingOut === true
    // The panel holds still under a chip being dragged out: closing the source window
    // in the middle of a drag loses the drag's data on X11.
    onIsDraggingOutChanged: {
        root.isDraggingOut = isDraggingOut
        root.controller.isPinned = isDraggingOut
    }

    ShapeShadow {
        objectName: "cardShadow"
        visible: root.isComposited
        anchors.fill: card
        anchors.margins: -overhang
        radius: 26
        color: Qt.rgba(0, 0, 0, 0.5)
        blur: 10
        offsetY: 4
    }

    // The content stays inside the card's rectangle; the rounded corners themselves are
    // out of reach of the content, which keeps 16 points from the sides and 8 from the bottom.
    Item {
        id: card
        objectName: "card"
        // Anchored, it takes each step's size in one change.
        anchors.fill: parent
        anchors.bottomMargin: 16
        clip: true

        BottomRoundedRectangle {
            objectName: "cardBackground"
            anchors.fill: parent
            radius: 26
            color: Palette.surface
        }

        // While the card is smaller than the sheet, the sheet shows as a picture of itself
        // that each step only moves and uncovers further: drawn itself, every item of it was
        // visited and painted again at every step. Full size, the sheet draws itself.
        ShaderEffectSource {
            objectName: "sheetPicture"
            readonly property bool shows: root.controller.isOpen
                                          && (card.width < width || card.height < height)
            // Over the sheet itself, wherever the card is.
            x: sheetContent.x - root.cardFace.x
            y: sheetContent.y - root.cardFace.y
            width: sheetContent.width
            height: sheetContent.height
            sourceItem: sheetContent
            visible: shows
            hideSource: shows
            // Taken again as it starts to show: what changed in the sheet while it was
            // hidden does not reach a picture that is not shown.
            live: false
            onShowsChanged: {
                if (shows)
                    scheduleUpdate()
                root.isSheetPictured = shows
            }
        }

        // Laid out once at the open card's size, and centred as the card is: laying the page
        // out again at every step of the animation cost more than drawing the card. It lives
        // out of the moving face, in the root view's host.
        Item {
            id: sheetContent
            objectName: "sheetContent"
            parent: root.sheetHost
            width: root.openSize.width > 0 ? root.openSize.width : card.width
            height: root.openSize.height > 0 ? Math.max(0, root.openSize.height - 16) : card.height
            // The host centres the card in its window.
            x: Math.round((root.sheetHost.width - width) / 2)
            y: root.cardFace.y
            Item {
                objectName: "topBar"
                width: parent.width
                height: root.notchHeight

                Mascot {
                    objectName: "mascot"
                    size: 18
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                }

                T.AbstractButton {
                    id: settingsButton
                    objectName: "settingsButton"
                    readonly property string tip: root.controller.isShowingSettings ? "Close settings" : "Settings"
                    width: 22
                    height: 22
                    padding: 0
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    hoverEnabled: true
                    focusPolicy: Qt.NoFocus
                    Accessible.name: tip
                    background: Item {}
                    contentItem: SymbolIcon {
                        objectName: "settingsSymbol"
                        symbol: root.controller.isShowingSettings ? "xmark" : "gearshape"
                        pixelSize: 11
                        weight: Font.Medium
                        color: root.controller.isShowingSettings ? Palette.primaryText : Palette.mutedText
                    }
                    HoverTip {
                        objectName: "settingsTip"
                        text: settingsButton.tip
                        visible: settingsButton.hovered
                        delay: 700
                    }
                    onClicked: root.controller.toggleSettings()
                }
            }

            Item {
                objectName: "content"
                x: 16
                y: root.notchHeight
                width: Math.max(0, parent.width - 32)
                height: Math.max(0, parent.height - root.notchHeight - 8)

                // A page fills the height left above the switcher: 120 in the open frame. Once
                // prebuilt, every configured page is kept and only the current one shows.
                Item {
                    id: page
                    objectName: "page"
                    width: parent.width
                    height: Math.max(0, parent.height - switcher.height)

                    readonly property string current: {
                        if (root.controller.isShowingSettings)
                            return "settings";
                        const m = root.controller.module;
                        return m === "files" || m === "music" || m === "clipboard" ? m : "tasks";
                    }
                    readonly property Item item: {
                        switch (current) {
                        case "settings": return settingsSlot.item;
                        case "files": return filesSlot.item;
                        case "music": return musicSlot.item;
                        case "clipboard": return clipboardSlot.item;
                        default: return tasksSlot.item;
                        }
                    }

                    // A page's file is named, not its type: each page's types are read only when
                    // the page is built, and the pages are built ahead one after the other.
                    component PageSlot: LazyLoader {
                        required property string name
                        // Its place in the order of building ahead.
                        required property int order
                        readonly property bool isShown: page.current === name
                        readonly property bool isTurn: root.isPrebuilt && root.prebuiltPages === order && order < 4
                        isWanted: isShown && (root.controller.isOpen || root.isDraggingOut)
                        isKept: isShown || root.preferences.configuredModules.indexOf(name) >= 0
                        anchors.fill: parent
                        visible: isShown
                        // A hidden page takes no focus: its fields must not pin the panel.
                        enabled: visible

                        function takeTurn() {
                            if (status === Loader.Ready || !isKept)
                                root.prebuiltPages += 1
                            else
                                buildAhead()
                        }
                        onIsTurnChanged: if (isTurn) Qt.callLater(takeTurn)
                        onStatusChanged: if (isTurn && (status === Loader.Ready || status === Loader.Error))
                                             root.prebuiltPages += 1
                        Component.onCompleted: if (isTurn) Qt.callLater(takeTurn)
                    }
                    PageSlot {
                        id: tasksSlot; name: "tasks"; order: 0; file: "TasksView.qml"
                        objects: ({ preferences: root.preferences, focusTimer: root.focusTimer,
                                    store: root.store, controller: root.controller })
                    }
                    PageSlot {
                        id: filesSlot; name: "files"; order: 1; file: "FileShelfView.qml"
                        objects: ({ shelf: root.shelf, preferences: root.preferences })
                    }
                    PageSlot {
                        id: musicSlot; name: "music"; order: 2; file: "MusicView.qml"
                        objects: ({ music: root.music, preferences: root.preferences })
                    }
                    PageSlot {
                        id: clipboardSlot; name: "clipboard"; order: 3; file: "ClipboardView.qml"
                        objects: ({ clipboard: root.clipboard })
                    }
                    // Never built ahead: it shows only when asked for in the open card.
                    PageSlot {
                        id: settingsSlot; name: "settings"; order: 4; file: "SettingsModuleView.qml"
                        objects: ({ preferences: root.preferences })
                    }
                }

                ModuleSwitcher {
                    id: switcher
                    objectName: "moduleSwitcher"
                    y: page.height
                    width: parent.width
                    height: 22
                    controller: root.controller
                    preferences: root.preferences
                }
            }
        }
    }

    BottomRoundedRectangle {
        objectName: "cardOutline"
        // One change of geometry per step, where four bindings made four.
        anchors.fill: card
        radius: 26
        color: "transparent"
        strokeColor: Palette.hairline
        strokeWidth: 1
    }
}
