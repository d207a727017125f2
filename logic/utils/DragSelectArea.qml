import QtQuick
import Kestrane

// The pointer side of a grid that selects by dragging, laid over the grid's content (a child of
// the GridView): a drag over the cards selects them and scrolls the grid near its top and bottom
// edges, a long press selects the pressed card, shift-click selects the range from the last
// clicked card, ctrl-click and, while a selection exists, a click toggle a card; a plain click
// without a selection reports `opened`. The selection itself is the controller's.
MouseArea {
    id: area

    required property GridView grid
    required property GridSelection controller

    // A plain click on the card at that row while nothing is selected.
    signal opened(int row)

    width: grid.width
    height: Math.max(grid.contentHeight, grid.height)
    z: 10
    preventStealing: true
    cursorShape: Qt.PointingHandCursor
    acceptedButtons: Qt.LeftButton

    property int pressRow: -1
    property bool dragging: false
    property point pressPoint
    // The pointer in the grid's viewport, for the drag to follow the scrolling.
    property point viewPoint

    onPressed: (mouse) => {
        pressRow = grid.indexAt(mouse.x, mouse.y)
        pressPoint = Qt.point(mouse.x, mouse.y)
        dragging = false
        controller.beginDrag(pressRow)
    }
    onPositionChanged: (mouse) => {
        if (pressRow < 0)
            return
        if (!dragging && Math.abs(mouse.x - pressPoint.x) + Math.abs(mouse.y - pressPoint.y) < 8)
            return
        dragging = true
        viewPoint = Qt.point(mouse.x, mouse.y - grid.contentY)
        controller.dragTo(grid.indexAt(mouse.x, mouse.y))
        autoScroll.edge = mouse.y - grid.contentY < 40 ? -1
                        : mouse.y - grid.contentY > grid.height - 40 ? 1 : 0
    }
    onReleased: autoScroll.edge = 0
    onCanceled: { autoScroll.edge = 0; dragging = false }
    onPressAndHold: {
        if (!dragging && pressRow >= 0) {
            dragging = true
            controller.dragTo(pressRow)
        }
    }
    onClicked: (mouse) => {
        if (dragging || pressRow < 0)
            return
        if (controller.click(pressRow, mouse.modifiers & Qt.ShiftModifier,
                             mouse.modifiers & Qt.ControlModifier))
            area.opened(pressRow)
    }

    Timer {
        id: autoScroll
        property int edge: 0
        interval: 16
        repeat: true
        running: edge !== 0 && area.pressed
        onTriggered: {
            const limit = Math.max(0, area.grid.contentHeight - area.grid.height)
            area.grid.contentY = Math.max(-area.grid.topMargin,
                                          Math.min(limit, area.grid.contentY + edge * 12))
            area.controller.dragTo(area.grid.indexAt(area.viewPoint.x,
                                                     area.viewPoint.y + area.grid.contentY))
        }
    }
}
