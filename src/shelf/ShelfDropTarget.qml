import Pellori
import QtQuick

// The drop target over the whole panel. (Placeholder until the files work lands.)
Item {
    required property NotchController controller
    required property FileShelfStore shelf
}
