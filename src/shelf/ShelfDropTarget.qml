// SPDX-License-Identifier: GPL-3.0-or-later
import Pellori
import QtQuick

// The drop target over the whole panel, closed or open: a file drag pins the panel open on the
// files mode and the dropped files go to the shelf. It stacks behind its siblings (z -1) so that
// a drop target inside a page, the AirDrop zone, takes the drags that end over it.
DropArea {
    id: root
    required property NotchController controller
    required property FileShelfStore shelf
    // A drag out of one of the panel's own chips is no file drag coming in: it passes over the
    // panel without pinning it on its way in nor unpinning it on its way out.
    property bool ignoresDrags: false
    // The drag that entered was taken, so its leaving or its drop ends a file drag.
    property bool isTracking: false

    objectName: "shelfDropTarget"
    z: -1
    keys: ["text/uri-list"]

    ShelfDropDelegate {
        id: delegate
        controller: root.controller
        shelf: root.shelf
    }

    onEntered: (drag) => {
        if (root.ignoresDrags || !delegate.validateDrop(drag.urls)) {
            drag.accepted = false
            return
        }
        // Copy: a source that sees a move would delete the file the shelf only points to.
        drag.accept(Qt.CopyAction)
        root.isTracking = true
        delegate.dropEntered()
    }
    onExited: {
        if (!root.isTracking)
            return
        root.isTracking = false
        delegate.dropExited()
    }
    onDropped: (drop) => {
        if (!root.isTracking) {
            drop.accepted = false
            return
        }
        root.isTracking = false
        drop.accept(Qt.CopyAction)
        delegate.performDrop(drop.urls)
    }
}
