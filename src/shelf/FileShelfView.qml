import Pellori
import QtQuick

// The files page. (Placeholder until the files work lands.)
Item {
    required property FileShelfStore shelf
    required property Preferences preferences
    implicitHeight: 120
}
