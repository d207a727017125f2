import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// The bar of a page that selects: without a selection, the title and the actions (key
// "not-selecting"); with n selected, a close button in front, "n clips selected.." and the
// selection's actions (key "selecting"). The two cross-fade over 200 ms.
Item {
    id: bar

    property string title
    // A second line under the title in the small body style (the bin's description); none when
    // empty.
    property string subtitle
    property int selectedCount: 0
    // The items of each bar, laid out from the right.
    property list<Item> actions
    property list<Item> selectionActions

    // The close button of the selecting bar.
    signal closeRequested()

    implicitHeight: 56

    ToolBar {
        id: idle
        objectName: "not-selecting"
        anchors.fill: parent
        Material.background: KestraneTheme.surface
        opacity: bar.selectedCount === 0 ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        ToolButton {
            id: backButton
            objectName: "clipsBackButton"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue5c4"
            Accessible.name: "Back"
            onClicked: bar.closeRequested()
        }
        Column {
            anchors.left: backButton.right
            anchors.leftMargin: 16
            anchors.right: idleActions.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Label {
                objectName: "selectionAppBarTitle"
                width: parent.width
                text: bar.title
                font.pixelSize: 20
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Label {
                objectName: "selectionAppBarSubtitle"
                width: parent.width
                visible: bar.subtitle !== ""
                text: bar.subtitle
                font.pixelSize: 12
                opacity: 0.8
                elide: Text.ElideRight
            }
        }
        Row {
            id: idleActions
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            data: bar.actions
        }
    }

    ToolBar {
        objectName: "selecting"
        anchors.fill: parent
        Material.background: Qt.darker(KestraneTheme.surface, 1.3)
        opacity: bar.selectedCount > 0 ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        ToolButton {
            id: closeButton
            objectName: "selectionCloseButton"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue5cd"
            Accessible.name: "Close"
            onClicked: bar.closeRequested()
        }
        Label {
            objectName: "selectionCount"
            anchors.left: closeButton.right
            anchors.leftMargin: 0
            anchors.verticalCenter: parent.verticalCenter
            text: S.clips_selected(bar.selectedCount)
            font.pixelSize: 20
            font.weight: Font.Medium
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            data: bar.selectionActions
        }
    }
}
