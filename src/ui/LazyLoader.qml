// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A loader of a view named by its file, so that its types are read only when it is built. Built
// ahead, its types load on the loader thread and its items are made asynchronously; wanted on
// screen first, it is made (or finished) at once.
Loader {
    required property string file
    // The initial properties the view is given.
    required property var objects
    // Shown now.
    property bool isWanted: false
    // Once built ahead, whether it stays built while not wanted.
    property bool isKept: true
    // Its types, loading once building ahead starts. Until they are in, it is never made
    // asynchronously: switched to being made at once while its types are still loading, a
    // Loader drops the initial properties.
    property Component types: null
    readonly property bool isWarm: types !== null && types.status !== Component.Loading
    // Made from the turn after its types are in, when `asynchronous` already says how.
    property bool isAhead: false
    onIsWarmChanged: if (isWarm) Qt.callLater(() => { isAhead = true })

    active: isWanted || (isAhead && isKept)
    asynchronous: isWarm && !isWanted

    function buildAhead() {
        if (types === null)
            types = Qt.createComponent(file, Component.Asynchronous)
    }
    Component.onCompleted: setSource(file, objects)
}
