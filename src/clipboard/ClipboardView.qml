import QtQuick
import Pellori

// The clipboard page. (Placeholder until the clipboard work lands.)
Item {
    required property ClipboardStore clipboard
    implicitHeight: 120
}
