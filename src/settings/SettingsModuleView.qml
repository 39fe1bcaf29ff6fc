import Pellori
import QtQuick

// The in-panel settings page. (Placeholder until the settings work lands.)
Item {
    required property Preferences preferences
    implicitHeight: 120
}
