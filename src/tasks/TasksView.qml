import QtQuick
import Pellori

// The tasks page. (Placeholder until the tasks work lands.)
Item {
    required property Preferences preferences
    required property FocusTimer focusTimer
    required property TodoStore store
    required property NotchController controller
    implicitHeight: 120
}
