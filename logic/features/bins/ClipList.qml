import QtQuick
import QtQuick.Controls
import Kestrane

// The grid of the bin's clips: columns of about 190 pixels, cells at the project's thumbnail
// aspect ratio. A long press starts a selection; while one exists, taps change it instead of
// opening clips.
ZenModeRegion {
    id: list

    property BinPageModel model
    property var selection: []
    signal toggled(int row)
    signal opened(int row)

    GridView {
        id: view
        objectName: "binGrid"
        anchors.fill: parent
        clip: true
        readonly property int columns: list.model ? list.model.columnsFor(width) : 1
        cellWidth: width / columns
        cellHeight: list.model && list.model.cellAspectRatio > 0
            ? cellWidth / list.model.cellAspectRatio : cellWidth * 9 / 16
        model: list.model ? list.model.clips : null
        delegate: Item {
            id: cell
            required property int index
            required property string clipId
            required property string name
            required property string thumbnailUrl
            width: view.cellWidth
            height: view.cellHeight

            ClipCard {
                objectName: "binClipCard:" + cell.clipId
                anchors.fill: parent
                anchors.margins: 4
                title: cell.name
                previewUrl: cell.thumbnailUrl
                selected: list.selection.indexOf(cell.index) >= 0
                zenMode: list.zenMode
                onTapped: {
                    if (list.selection.length > 0)
                        list.toggled(cell.index)
                    else
                        list.opened(cell.index)
                }
            }
            TapHandler {
                onLongPressed: list.toggled(cell.index)
            }
        }
    }
}
