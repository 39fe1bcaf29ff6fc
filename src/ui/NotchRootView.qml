import QtQuick
import Pellori

// The view hosted in the panel. (Placeholder until the panel work lands.)
Item {
    required property real notchHeight
    required property bool isRealNotch
    required property TodoStore store
    required property FileShelfStore shelf
    required property MusicController music
    required property ClipboardStore clipboard
    required property FocusTimer focusTimer
    required property Preferences preferences
    required property NotchController controller
}
