import QtQuick
import QtQuick.Controls
import Kestrane

// The grid of picture cards of the browser: one column per 190 logical pixels of its width
// (rounded, at least one), cells of the given aspect ratio, 8 pixels above the first row, cells
// laid out 2000 pixels beyond the visible area. The model's precise row changes keep the scroll
// position and rebuild only the cards of the rows that changed.
GridView {
    id: grid

    property real aspectRatio: 16 / 9
    readonly property int columns: LayoutMetrics.gridColumns(width)

    clip: true
    topMargin: 8
    cacheBuffer: 2000
    cellWidth: width / columns
    cellHeight: cellWidth / (aspectRatio > 0 ? aspectRatio : 16 / 9)
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true
    ScrollBar.vertical: ScrollBar {}
}
