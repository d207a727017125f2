import QtQuick
import QtQuick.Controls
import Kestrane

// The scene names of the search, each as "Scene: <name>"; with the history icon in front while
// the query is empty. A click picks the scene.
ListView {
    id: suggestions

    property bool history: false

    signal picked(string scene)

    objectName: "suggestionList"
    clip: true
    delegate: ItemDelegate {
        required property string modelData
        required property int index
        objectName: "suggestion-" + index
        width: ListView.view.width
        height: 56
        contentItem: Row {
            spacing: 24
            Label {
                width: 24
                anchors.verticalCenter: parent.verticalCenter
                font.family: "Material Icons"
                font.pixelSize: 24
                text: suggestions.history ? "\ue889" : ""
                opacity: 0.7
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: S.search_scene_suggestion(modelData)
                font.pixelSize: 16
                font.weight: Font.Medium
            }
        }
        onClicked: suggestions.picked(modelData)
    }
}
