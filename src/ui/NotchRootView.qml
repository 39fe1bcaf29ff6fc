import Pellori
import QtQuick
import QtQuick.Templates as T

// The view hosted in the panel: the transparent closed face over the notch, or the open card
// with its top bar, the page of the current mode and the mode switcher. The face is drawn at
// `frame`, the rectangle the controller animates; the window around it keeps its size.
Item {
    id: root

    required property real notchHeight
    required property bool isRealNotch
    required property TodoStore store
    required property FileShelfStore shelf
    required property MusicController music
    required property ClipboardStore clipboard
    required property FocusTimer focusTimer
    required property Preferences preferences
    required property NotchController controller

    // Where the face is drawn; the host moves it as the panel's frame animates.
    property rect frame: Qt.rect(0, 0, width, height)
    // Whether a compositor blends the window with the desktop: without one the shadow is not shown.
    property bool isComposited: true
    // The open card's size, where the host knows it: the card's content is laid out at it.
    property size openSize: Qt.size(0, 0)
    // Set once the program has started: the card and the configured pages are then built ahead
    // of the first open and kept.
    property bool isPrebuilt: false
    // How many pages are built ahead so far: one per turn of the event loop, so that a hover in the
    // meantime waits for one page at most, not for all of them.
    property int prebuiltPages: 0
    onIsPrebuiltChanged: if (isPrebuilt) Qt.callLater(prebuildNext)
    function prebuildNext() {
        if (prebuiltPages < 4) {
            prebuiltPages += 1
            Qt.callLater(prebuildNext)
        }
    }
    // Which face shows; the host shapes the window after it.
    readonly property bool showsCard: controller.isOpen
    // A chip of the open sheet is being dragged out: the drag runs inside that chip.
    property bool isDraggingOut: false
    // The growing card shows a picture of the sheet, not the sheet itself.
    property bool isSheetPictured: false

    // Both faces switch at once; the frame's own animation gives the motion.
    PanelFace {
        id: face
        objectName: "face"
        rect: root.frame

        // Beneath both faces, so that drop targets inside a page take their drags first and
        // everything else, the closed notch included, lands here.
        ShelfDropTarget {
            anchors.fill: parent
            controller: root.controller
            shelf: root.shelf
            ignoresDrags: root.isDraggingOut
        }

        Loader {
            anchors.fill: parent
            active: !root.controller.isOpen
            sourceComponent: closedFace
        }
        Loader {
            anchors.fill: parent
            // A chip dragged out of the panel carries the drag until it ends, also after the panel
            // closed under it: the sheet stays, hidden, until then.
            active: root.isPrebuilt || root.controller.isOpen || root.isDraggingOut
            visible: root.controller.isOpen
            enabled: visible
            sourceComponent: openSheet
        }
    }

    // The open sheet's content sits here, out of the face: the face moves and resizes at every
    // step of the animation, and the software renderer walks every node below an item that
    // moved. Here it stays put, centred where the open card shows it.
    Item {
        id: sheetHost
        objectName: "sheetHost"
        anchors.fill: parent
        visible: root.controller.isOpen
        enabled: visible

        // Under a resting pointer Qt Quick sends a hover through the items below it at every
        // frame in which something moved. While the card grows, this takes it first; what lies
        // under the pointer has it again once the card is whole.
        MouseArea {
            anchors.fill: parent
            z: 1
            enabled: root.isSheetPictured
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }
    }

    Component {
        id: closedFace
        Item {
            objectName: "closedFace"
            // Blended over a light panel the handle alone would vanish: a faint dark rim, one
            // point wide around it, holds it. Without a compositor the strip is dark already.
            Rectangle {
                objectName: "handleRim"
                visible: !root.isRealNotch && root.isComposited
                width: 36
                height: 5
                radius: 2.5
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 2
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(0, 0, 0, 0.4)
            }
            Rectangle {
                objectName: "handle"
                visible: !root.isRealNotch
                width: 34
                height: 3
                radius: 1.5
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 3
                color: Qt.rgba(Palette.primaryText.r, Palette.primaryText.g, Palette.primaryText.b, 0.22)
            }
        }
    }

    Component {
        id: openSheet
        Item {
            objectName: "openSheet"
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
                    x: sheetContent.x - face.x
                    y: sheetContent.y - face.y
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
                // out again at every step of the animation cost more than drawing the card.
                Item {
                    id: sheetContent
                    objectName: "sheetContent"
                    parent: sheetHost
                    width: root.openSize.width > 0 ? root.openSize.width : card.width
                    height: root.openSize.height > 0 ? Math.max(0, root.openSize.height - 16) : card.height
                    // The host centres the card in its window.
                    x: Math.round((sheetHost.width - width) / 2)
                    y: face.y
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

                            component PageSlot: Loader {
                                required property string name
                                // Its place in the order of building ahead.
                                required property int order
                                anchors.fill: parent
                                active: (page.current === name
                                         && (root.controller.isOpen || root.isDraggingOut || root.prebuiltPages > order))
                                        || (root.prebuiltPages > order && root.preferences.configuredModules.indexOf(name) >= 0)
                                visible: page.current === name
                                // A hidden page takes no focus: its fields must not pin the panel.
                                enabled: visible
                            }
                            PageSlot { id: tasksSlot; name: "tasks"; order: 0; sourceComponent: tasksPage }
                            PageSlot { id: filesSlot; name: "files"; order: 1; sourceComponent: filesPage }
                            PageSlot { id: musicSlot; name: "music"; order: 2; sourceComponent: musicPage }
                            PageSlot { id: clipboardSlot; name: "clipboard"; order: 3; sourceComponent: clipboardPage }
                            // Never built ahead: it shows only when asked for in the open card.
                            PageSlot { id: settingsSlot; name: "settings"; order: 4; sourceComponent: settingsPage }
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
    }

    Component {
        id: tasksPage
        TasksView {
            preferences: root.preferences
            focusTimer: root.focusTimer
            store: root.store
            controller: root.controller
        }
    }
    Component {
        id: filesPage
        FileShelfView {
            shelf: root.shelf
            preferences: root.preferences
        }
    }
    Component {
        id: musicPage
        MusicView {
            music: root.music
            preferences: root.preferences
        }
    }
    Component {
        id: clipboardPage
        ClipboardView {
            clipboard: root.clipboard
        }
    }
    Component {
        id: settingsPage
        SettingsModuleView {
            preferences: root.preferences
        }
    }
}
