import QtQuick
import QtQuick.Controls
import Kestrane

// The Scenes grid: a card per scene, titled with its name, showing its preview; a tap opens that
// scene's clips.
Item {
    id: scenes

    required property HomePageModel model
    property ZenMode zenMode: AppRoot.screens.zenMode()

    objectName: "scenesPage"

    BusyIndicator {
        anchors.centerIn: parent
        visible: !scenes.model.clipsLoaded
        running: visible
    }

    ZenModeRegion {
        anchors.fill: parent
        zenMode: scenes.zenMode
        visible: scenes.model.clipsLoaded

        CardGrid {
            objectName: "scenesGrid"
            anchors.fill: parent
            aspectRatio: scenes.model.aspectRatio
            model: scenes.model.scenes
            delegate: Item {
                required property int index
                required property string title
                required property string preview
                width: GridView.view.cellWidth
                height: GridView.view.cellHeight
                ClipCard {
                    objectName: "sceneCard-" + parent.index
                    anchors.fill: parent
                    title: parent.title
                    previewUrl: parent.preview
                    zenMode: scenes.zenMode
                    onTapped: scenes.model.openScene(parent.index)
                }
            }
        }
    }
}
