import QtQuick
import QtQuick.Controls
import Kestrane

// The bins list: a card per shared bin that the user may read; a tap opens the bin's page. While
// the list loads, a thin bar along the top edge; without bins, the text "There are no bins yet";
// when the list cannot be read, the failure.
Item {
    id: binsPage

    required property BinsPageModel model
    property ZenMode zenMode: AppRoot.screens.zenMode()

    objectName: "binsPage"

    ProgressBar {
        objectName: "binsLoading"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 4
        indeterminate: true
        visible: binsPage.model.state === BinsPageModel.Initial
    }

    Label {
        objectName: "binsEmpty"
        anchors.centerIn: parent
        visible: binsPage.model.state === BinsPageModel.Empty
        text: "There are no bins yet"
    }

    Label {
        objectName: "binsFailed"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 500)
        visible: binsPage.model.state === BinsPageModel.Failed
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: KestraneTheme.error
        text: "The bins could not be loaded: " + binsPage.model.error
    }

    CardGrid {
        objectName: "binsGrid"
        anchors.fill: parent
        visible: binsPage.model.state === BinsPageModel.Loaded
        aspectRatio: binsPage.model.aspectRatio
        model: binsPage.model.bins
        delegate: Item {
            required property string id
            required property string name
            required property string thumbnailUrl
            width: GridView.view.cellWidth
            height: GridView.view.cellHeight
            ClipCard {
                objectName: "binCard-" + parent.id
                anchors.fill: parent
                title: parent.name
                previewUrl: parent.thumbnailUrl
                zenMode: binsPage.zenMode
                onTapped: binsPage.model.openBin(parent.id)
            }
        }
    }
}
