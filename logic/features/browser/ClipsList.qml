import QtQuick
import QtQuick.Controls
import Kestrane

// The grid of a day's or a scene's clips. Where the page selects (administrators of projects not
// linked to Silverstack), a drag of the mouse over the cards selects them, shift-click selects the
// range from the last clicked card, ctrl-click and, while a selection exists, a click toggle a
// card, and a long press starts a selection. Elsewhere a click opens the clip.
Item {
    id: list

    required property ClipsPageModel model
    property ZenMode zenMode: AppRoot.screens.zenMode()
    readonly property alias grid: grid
    readonly property bool selecting: model.selectedCount > 0

    // A click on the card at that row while nothing is selected.
    signal clipTapped(int row)

    objectName: "clipsList"

    ZenModeRegion {
        anchors.fill: parent
        zenMode: list.zenMode

        CardGrid {
            id: grid
            objectName: "clipsGrid"
            anchors.fill: parent
            aspectRatio: list.model.aspectRatio
            model: list.model.clips

            delegate: Item {
                id: cell
                required property int index
                required property string title
                required property string thumb
                required property bool circled
                readonly property bool selected: list.model.selection.indexOf(index) >= 0
                width: GridView.view.cellWidth
                height: GridView.view.cellHeight

                ClipCard {
                    objectName: "ClipCard-" + cell.index
                    anchors.fill: parent
                    title: cell.title
                    previewUrl: cell.thumb
                    zenMode: list.zenMode
                    trailingIcon: list.model.clips.anyCircled && !cell.circled ? "\ue612" : ""
                    dimmed: list.selecting && !cell.selected
                    alwaysShowLabel: list.selecting
                    selected: cell.selected
                    onTapped: if (!list.model.canSelect) list.clipTapped(cell.index)
                }
            }

            // Drag selection, in the content's coordinates; the wheel still scrolls the grid.
            MouseArea {
                id: selector
                objectName: "clipsSelector"
                enabled: list.model.canSelect
                width: grid.width
                height: Math.max(grid.contentHeight, grid.height)
                z: 10
                preventStealing: true
                cursorShape: Qt.PointingHandCursor
                acceptedButtons: Qt.LeftButton

                property int pressRow: -1
                property int anchorRow: -1
                property bool dragging: false
                property point pressPoint
                property var before: []

                function rowAt(x, y) {
                    return grid.indexAt(x, y)
                }
                function extendTo(row) {
                    if (row < 0 || pressRow < 0)
                        return
                    const rows = before.slice()
                    const step = row >= pressRow ? 1 : -1
                    for (let r = pressRow; ; r += step) {
                        if (rows.indexOf(r) < 0)
                            rows.push(r)
                        if (r === row)
                            break
                    }
                    list.model.setSelection(rows)
                }

                onPressed: (mouse) => {
                    pressRow = rowAt(mouse.x, mouse.y)
                    pressPoint = Qt.point(mouse.x, mouse.y)
                    dragging = false
                    before = list.model.selection
                }
                onPositionChanged: (mouse) => {
                    if (pressRow < 0)
                        return
                    if (!dragging && Math.abs(mouse.x - pressPoint.x) + Math.abs(mouse.y - pressPoint.y) < 8)
                        return
                    dragging = true
                    extendTo(rowAt(mouse.x, mouse.y))
                    autoScroll.edge = mouse.y - grid.contentY < 40 ? -1
                                    : mouse.y - grid.contentY > grid.height - 40 ? 1 : 0
                }
                onReleased: { autoScroll.edge = 0 }
                onCanceled: { autoScroll.edge = 0; dragging = false }
                onPressAndHold: (mouse) => {
                    if (!dragging && pressRow >= 0) {
                        dragging = true
                        extendTo(pressRow)
                    }
                }
                onClicked: (mouse) => {
                    if (dragging || pressRow < 0)
                        return
                    if (mouse.modifiers & Qt.ShiftModifier) {
                        list.model.selectRange(anchorRow >= 0 ? anchorRow : pressRow, pressRow)
                    } else if ((mouse.modifiers & Qt.ControlModifier) || list.selecting) {
                        list.model.toggle(pressRow)
                    } else {
                        list.clipTapped(pressRow)
                    }
                    anchorRow = pressRow
                }

                Timer {
                    id: autoScroll
                    property int edge: 0
                    interval: 16
                    repeat: true
                    running: edge !== 0 && selector.pressed
                    onTriggered: {
                        const limit = Math.max(0, grid.contentHeight - grid.height)
                        grid.contentY = Math.max(-grid.topMargin, Math.min(limit, grid.contentY + edge * 12))
                    }
                }
            }
        }
    }
}
