// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// The cover of the music page: the downloaded image, or a note on a faint rounded square.
Item {
    id: cover
    property MusicController music

    implicitWidth: 56
    implicitHeight: 56

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Palette.primaryText
        opacity: 0.08
    }
    ArtworkImage {
        objectName: "artworkImage"
        anchors.fill: parent
        radius: 8
        visible: cover.music !== null && cover.music.hasArtwork
        image: cover.music ? cover.music.artwork : undefined
    }
    SymbolIcon {
        objectName: "placeholderSymbol"
        anchors.centerIn: parent
        visible: cover.music === null || !cover.music.hasArtwork
        symbol: "music.note"
        pixelSize: 16
        color: Palette.mutedText
    }
}
