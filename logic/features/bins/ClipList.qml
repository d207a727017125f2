import QtQuick
import QtQuick.Controls
import Kestrane

// The grid of the bin's clips: columns of about 190 pixels, cells at the project's thumbnail
// aspect ratio. A drag of the mouse over the cards selects them (DragSelectArea: auto-scroll,
// shift-click, ctrl-click, long press); while a selection exists, clicks change it instead of
// opening clips.
ZenModeRegion {
    id: list

    property BinPageModel model
    required property GridSelection controller
    readonly property alias grid: view
    signal opened(int row)

    CardGrid {
        id: view
        objectName: "binGrid"
        anchors.fill: parent
        aspectRatio: list.model && list.model.cellAspectRatio > 0 ? list.model.cellAspectRatio
                                                                  : 16 / 9
        model: list.model ? list.model.clips : null
        delegate: Item {
            id: cell
            required property int index
            required property string clipId
            required property string name
            required property string thumbnailUrl
            width: GridView.view.cellWidth
            height: GridView.view.cellHeight

            ClipCard {
                objectName: "binClipCard:" + cell.clipId
                anchors.fill: parent
                title: cell.name
                previewUrl: cell.thumbnailUrl
                selected: list.controller.selection.indexOf(cell.index) >= 0
                zenMode: list.zenMode
            }
        }

        DragSelectArea {
            objectName: "binSelector"
            grid: list.grid
            controller: list.controller
            onOpened: (row) => list.opened(row)
        }
    }
}
