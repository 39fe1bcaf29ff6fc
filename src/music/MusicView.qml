import QtQuick
import Pellori

// The music page. (Placeholder until the music work lands.)
Item {
    required property MusicController music
    required property Preferences preferences
    implicitHeight: 120
}
