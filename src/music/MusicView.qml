// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick
import QtQuick.Layouts

// The music page: the current track with its cover and moving time line, and the transport row.
Item {
    id: root
    required property MusicController music
    required property Preferences preferences

    readonly property bool showsTrack: preferences.enabledComponents.indexOf("nowPlaying") >= 0
    readonly property bool showsTransport: preferences.enabledComponents.indexOf("transport") >= 0
    readonly property real rowHeight: 30
    readonly property real rowPadding: 4

    implicitHeight: 120

    MusicTimeline {
        id: timeline
        music: root.music
        // The position only moves on screen; a hidden page costs nothing.
        running: root.visible && root.showsTrack && root.Window.window !== null && root.Window.window.visible
    }

    Item {
        id: frame
        width: root.width
        height: 120
        anchors.centerIn: parent

        Column {
            id: stack
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter

            Item {
                id: trackSection
                objectName: "trackSection"
                visible: root.showsTrack
                width: parent.width
                height: frame.height - (root.showsTransport ? root.rowHeight + root.rowPadding : 0)

                RowLayout {
                    objectName: "nowPlaying"
                    visible: root.music.hasTrack
                    width: parent.width
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12

                    MusicCover {
                        music: root.music
                        Layout.preferredWidth: 56
                        Layout.preferredHeight: 56
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 5

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1

                            Text {
                                objectName: "title"
                                Layout.fillWidth: true
                                text: root.music.title
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Palette.primaryText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                objectName: "artist"
                                Layout.fillWidth: true
                                text: root.music.artist
                                font.pixelSize: 11
                                color: Palette.secondaryText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }

                        RowLayout {
                            objectName: "timeLine"
                            Layout.fillWidth: true
                            spacing: 8

                            Text {
                                objectName: "elapsedText"
                                text: timeline.elapsedText
                                font.pixelSize: 9
                                font.weight: Font.Medium
                                color: Palette.mutedText
                            }
                            Item {
                                objectName: "bar"
                                Layout.fillWidth: true
                                Layout.preferredHeight: 3

                                Rectangle {
                                    anchors.fill: parent
                                    radius: height / 2
                                    color: Palette.primaryText
                                    opacity: 0.14
                                }
                                Rectangle {
                                    objectName: "barFill"
                                    width: parent.width * timeline.fraction
                                    height: parent.height
                                    radius: height / 2
                                    color: Palette.primaryText
                                    opacity: 0.75
                                }
                            }
                            Text {
                                objectName: "durationText"
                                text: timeline.durationText
                                font.pixelSize: 9
                                font.weight: Font.Medium
                                color: Palette.mutedText
                            }
                        }
                    }
                }

                RowLayout {
                    objectName: "nothingPlaying"
                    visible: !root.music.hasTrack
                    width: parent.width
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12

                    MusicCover {
                        music: root.music
                        Layout.preferredWidth: 56
                        Layout.preferredHeight: 56
                    }
                    Text {
                        objectName: "nothingPlayingText"
                        text: "Nothing playing"
                        font.pixelSize: 12
                        color: Palette.mutedText
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
            }

            Item {
                objectName: "transport"
                visible: root.showsTransport
                width: parent.width
                height: root.rowHeight + root.rowPadding

                Row {
                    id: buttonRow
                    objectName: "buttonRow"
                    height: root.rowHeight
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 22
                    opacity: root.music.hasTrack ? 1 : 0.35

                    MusicButton {
                        objectName: "shuffleButton"
                        symbol: "shuffle"
                        pixelSize: 11
                        tinted: root.music.hasTrack && root.music.isShuffling
                        onClicked: root.music.toggleShuffle()
                    }
                    MusicButton {
                        objectName: "previousButton"
                        symbol: "backward.end.fill"
                        pixelSize: 12
                        onClicked: root.music.previous()
                    }
                    MusicButton {
                        objectName: "playPauseButton"
                        symbol: root.music.isPlaying ? "pause.fill" : "play.fill"
                        pixelSize: 15
                        onClicked: root.music.playPause()
                    }
                    MusicButton {
                        objectName: "nextButton"
                        symbol: "forward.end.fill"
                        pixelSize: 12
                        onClicked: root.music.next()
                    }
                }
            }
        }
    }
}
