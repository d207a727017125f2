import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// The scene search over the home page: a bar with the back button, the query field and, while the
// query is not empty, a clear button; under it the suggestions. Submitting opens the first
// matching scene. The back button empties the clips filter and closes the search.
Rectangle {
    id: search

    required property DailiesSearchDelegate delegate

    // The search was left with the back button.
    signal closed()

    objectName: "dailiesSearchPage"
    color: KestraneTheme.background

    function open() {
        visible = true
        delegate.refresh()
        field.forceActiveFocus()
    }
    function leave() {
        delegate.close()
        visible = false
        closed()
    }

    ToolBar {
        id: bar
        anchors.top: parent.top
        width: parent.width
        height: 56
        Material.background: KestraneTheme.surface

        ToolButton {
            id: back
            objectName: "searchBackButton"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue5c4"
            Accessible.name: "Back"
            ToolTip.text: "Back"
            ToolTip.visible: hovered
            ToolTip.delay: KestraneTheme.tooltipDelay
            onClicked: search.leave()
        }
        TextField {
            id: field
            objectName: "searchField"
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: clearButton.left
            anchors.verticalCenter: parent.verticalCenter
            text: search.delegate.query
            onTextEdited: search.delegate.query = text
            onAccepted: search.delegate.submit()
            Keys.onEscapePressed: search.leave()
        }
        ToolButton {
            id: clearButton
            objectName: "searchClearButton"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            visible: search.delegate.query !== ""
            width: visible ? implicitWidth : 0
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue14c"
            Accessible.name: "Clear"
            ToolTip.text: "Clear"
            ToolTip.visible: hovered
            ToolTip.delay: KestraneTheme.tooltipDelay
            onClicked: { search.delegate.clear(); field.forceActiveFocus() }
        }
    }

    SuggestionList {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        model: search.delegate.suggestions
        history: search.delegate.showsHistory
        onPicked: (scene) => search.delegate.openScene(scene)
    }
}
