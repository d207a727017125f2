import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// The clips of a list one at a time, one clip per page of a horizontal pager. Pushed on its own
// (isIndependentPage) it asks to be popped with popRequested: the index of the clip shown when
// full screen ends in landscape, undefined from the back controls.
Page {
    id: page

    // The list items' field maps, in the order to page through, and the page shown first.
    property var clips: []
    property int index: 0
    property bool isIndependentPage: false
    property Screens screens: AppRoot.screens
    property ClipDetailPageModel model: screens.clipDetailPage(page)
    readonly property alias pager: pager

    // The window's size alone (nothing until the page is in a window): the page's own height
    // counts the app bar, which shows or hides by the orientation.
    readonly property real windowWidth: Window.width
    readonly property real windowHeight: Window.height
    readonly property bool landscape: windowWidth > windowHeight
    readonly property bool tabletLandscape: landscape && Math.min(windowWidth, windowHeight) > 600

    signal popRequested(var result)
    onPopRequested: (result) => { if (isIndependentPage) screens.popPage(result) }

    objectName: "clipDetailPage"
    background: Rectangle { color: KestraneTheme.background }

    // The window's metrics count from the start, once the page knows whether it is independent,
    // and while the page is in a window.
    property bool started: false
    function reportWindow() {
        if (started && windowWidth > 0 && windowHeight > 0)
            model.windowResized(windowWidth, windowHeight)
    }

    Component.onCompleted: {
        model.independent = isIndependentPage
        started = true
        model.setClips(clips, index)
        jumpTo(model.currentPage)
        reportWindow()
        pager.forceActiveFocus()
    }
    onWindowWidthChanged: reportWindow()
    onWindowHeightChanged: reportWindow()

    Connections {
        target: page.model
        function onPopRequested(index) { page.popRequested(index) }
        // A new list moved the clip shown, or the page was chosen from outside: the pager follows.
        function onCurrentPageChanged() {
            if (page.model.currentPage !== pager.currentIndex)
                page.jumpTo(page.model.currentPage)
        }
    }

    // Shows the page at once, without the animation of the arrow keys: a pager animated across
    // the list would make the pages it passes.
    function jumpTo(row) {
        const duration = pager.highlightMoveDuration
        pager.highlightMoveDuration = 0
        pager.currentIndex = row
        pager.positionViewAtIndex(row, ListView.Beginning)
        pager.highlightMoveDuration = duration
    }

    // Whether the keyboard is somewhere in the page, but not in a text field.
    readonly property bool keysInPage: {
        const item = Window.activeFocusItem
        return page.activeFocus && item !== null
            && !(item instanceof TextInput || item instanceof TextEdit)
    }

    // Arrow up and down page wherever the keyboard is in the page but in a text field, before
    // the scrolling detail or the player's controls see them.
    function arrowKey(key) {
        const target = page.model.pageForKey(key)
        if (target >= 0)
            pager.currentIndex = target
    }
    Shortcut {
        sequence: "Up"
        enabled: page.keysInPage
        onActivated: page.arrowKey(Qt.Key_Up)
    }
    Shortcut {
        sequence: "Down"
        enabled: page.keysInPage
        onActivated: page.arrowKey(Qt.Key_Down)
    }

    // The player's keys reach the shown clip's player from anywhere in the page too: a change of
    // layout, such as full screen, moves the player, and its controls lose the keyboard.
    Keys.onPressed: event => {
        if (page.keysInPage && pager.currentItem && pager.currentItem.playerKey(event.key))
            event.accepted = true
    }

    header: ToolBar {
        visible: !page.landscape
        height: visible ? 56 : 0
        Material.background: KestraneTheme.surface

        ToolButton {
            objectName: "clipDetailBack"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue5c4" // arrow back
            Accessible.name: "Back"
            onClicked: page.popRequested(undefined)
        }
    }

    Item {
        anchors.fill: parent

        ListView {
            id: pager
            objectName: "clipPager"
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 200
            highlightMoveVelocity: -1
            boundsBehavior: Flickable.StopAtBounds
            // The pages beside the current one are made ahead, so that their first frame is
            // there when the pager moves; no others (a page a whole width away would be).
            cacheBuffer: Math.max(0, width - 1)
            clip: true
            focus: true
            model: page.model.pages
            onCurrentIndexChanged: if (currentIndex >= 0) page.model.currentPage = currentIndex

            // A page is never narrower than a pixel: a pager given its list before it has its
            // width (in a layout not yet laid out) would fit every page of the list, and make a
            // detail, a record's listener and comments for each.
            delegate: ClipDetail {
                required property int index
                required property string name
                clipName: name
                width: Math.max(1, pager.width)
                height: pager.height
                pageIndex: index
                pageModel: page.model
                screens: page.screens
                tabletLandscape: page.tabletLandscape
            }
        }

        // In landscape on a small window there is no app bar: a back control over the pager.
        ToolButton {
            objectName: "clipDetailFloatingBack"
            visible: page.landscape && !page.tabletLandscape
            x: 0
            y: 0
            padding: 16
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue5cb" // chevron left
            Accessible.name: "Back"
            onClicked: page.popRequested(undefined)
        }

        PinchHandler {
            id: pinch
            target: null
            property real startScale: 1
            onActiveChanged: if (active) startScale = scale
            onScaleChanged: if (active && startScale > 0) page.model.scaleChanged(scale / startScale)
        }
    }
}
