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

    // The cards on screen are made first: a cell beyond it makes its card only once every cell
    // on screen has its own. (Cards made between frames come last-asked first, and the grid asks
    // for the cells beyond the screen after those on it.)
    property int cardsMissing: 0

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

            // The cell is made with the grid's layout, its card between frames: a grid that
            // opens makes every cell on screen at once, and so many cards made in one go would
            // hold the window for several frames.
            delegate: Item {
                id: cell
                required property int index
                required property string title
                required property string thumb
                required property bool circled
                readonly property bool selected: list.model.selection.indexOf(index) >= 0
                readonly property Item card: cardLoader.item
                // Not before the grid has its size: cells laid out in a grid of no size are all
                // "on screen".
                readonly property bool onScreen: height > 0 && grid.height > 0
                                                 && y + height > grid.contentY
                                                 && y < grid.contentY + grid.height
                width: GridView.view.cellWidth
                height: GridView.view.cellHeight

                // A cell on screen without its card holds those beyond it back.
                readonly property bool missingOnScreen: onScreen && cardLoader.item === null
                property bool counted: false
                function count(now) {
                    if (now === counted)
                        return
                    counted = now
                    list.cardsMissing += now ? 1 : -1
                }
                onMissingOnScreenChanged: count(missingOnScreen)
                Component.onCompleted: count(missingOnScreen)
                Component.onDestruction: count(false)

                Loader {
                    id: cardLoader
                    anchors.fill: parent
                    asynchronous: true
                    active: cell.onScreen
                            || list.cardsMissing === 0 && grid.width > 0 && grid.height > 0
                    // A card made stays: the binding goes.
                    onLoaded: active = true
                    sourceComponent: ClipCard {
                        objectName: "ClipCard-" + cell.index
                        title: cell.title
                        previewUrl: cell.thumb
                        zenMode: list.zenMode
                        trailingIcon: list.model.clips.anyCircled && !cell.circled ? "\ue612" : ""
                        // Orange accent.
                        trailingIconColor: "#ffab40"
                        dimmed: list.selecting && !cell.selected
                        alwaysShowLabel: list.selecting
                        selected: cell.selected
                        onTapped: if (!list.model.canSelect) list.clipTapped(cell.index)
                    }
                }
            }

            // Drag selection, in the content's coordinates; the wheel still scrolls the grid.
            DragSelectArea {
                objectName: "clipsSelector"
                enabled: list.model.canSelect
                grid: list.grid
                controller: list.model.gridSelection
                onOpened: (row) => list.clipTapped(row)
            }
        }
    }
}
