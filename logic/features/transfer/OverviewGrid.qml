import QtQuick
import QtQuick.Controls
import Kestrane

// The shooting days: one card per day in cells of the project's aspect ratio.
GridView {
    id: grid

    property int columns: 1
    property real aspectRatio: 16 / 9

    objectName: "overviewGrid"
    interactive: false
    cacheBuffer: 2000
    cellWidth: width / Math.max(1, columns)
    cellHeight: cellWidth / Math.max(0.01, aspectRatio)
    height: Math.ceil(count / Math.max(1, columns)) * cellHeight

    delegate: TransferCard {
        required property int index
        required property string title
        required property bool complete
        objectName: "TransferCard-" + index
        width: grid.cellWidth - 8
        height: grid.cellHeight - 8
        titleText: title
        checked: complete
    }
}
