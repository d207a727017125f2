import QtQuick
import QtQuick.Controls
import Kestrane

// The Days grid: a card per shooting day, titled with the day, showing its preview; a tap opens
// that day's clips.
Item {
    id: dates

    required property HomePageModel model
    property ZenMode zenMode: AppRoot.screens.zenMode()

    objectName: "datesPage"

    BusyIndicator {
        anchors.centerIn: parent
        visible: !dates.model.clipsLoaded
        running: visible
    }

    ZenModeRegion {
        anchors.fill: parent
        zenMode: dates.zenMode
        visible: dates.model.clipsLoaded

        CardGrid {
            objectName: "datesGrid"
            anchors.fill: parent
            aspectRatio: dates.model.aspectRatio
            model: dates.model.dates
            delegate: Item {
                required property int index
                required property string title
                required property string preview
                width: GridView.view.cellWidth
                height: GridView.view.cellHeight
                ClipCard {
                    objectName: "ClipCard-" + parent.index
                    anchors.fill: parent
                    title: parent.title
                    previewUrl: parent.preview
                    zenMode: dates.zenMode
                    onTapped: dates.model.openDay(parent.index)
                }
            }
        }
    }
}
