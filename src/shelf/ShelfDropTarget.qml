import Pellori
import QtQuick

// The drop target over the whole panel, closed or open: a file drag pins the panel open on the
// files mode and the dropped files go to the shelf. It stacks behind its siblings (z -1) so that
// a drop target inside a page, the AirDrop zone, takes the drags that end over it.
DropArea {
    id: root
    required property NotchController controller
    required property FileShelfStore shelf

    objectName: "shelfDropTarget"
    z: -1
    keys: ["text/uri-list"]

    ShelfDropDelegate {
        id: delegate
        controller: root.controller
        shelf: root.shelf
    }

    onEntered: (drag) => {
        if (!delegate.validateDrop(drag.urls)) {
            drag.accepted = false
            return
        }
        // Copy: a source that sees a move would delete the file the shelf only points to.
        drag.accept(Qt.CopyAction)
        delegate.dropEntered()
    }
    onExited: delegate.dropExited()
    onDropped: (drop) => {
        drop.accept(Qt.CopyAction)
        delegate.performDrop(drop.urls)
    }
}
