import QtQuick
import QtQuick.Controls
import Kestrane

// The filter menu of the clips page: "Show" as a heading; "Uncircled" with its tick (only with
// the right to see uncircled takes); one entry per camera of the page, ticked while the filter
// lets it through; "Show all". These texts are the same in every language.
ToolButton {
    id: button

    required property ClipsPageModel model

    objectName: "filterClipsMenuButton"
    font.family: "Material Icons"
    font.pixelSize: 24
    text: "\ue152"
    Accessible.name: "Show"
    ToolTip.text: "Show"
    ToolTip.visible: hovered && !menu.visible
    ToolTip.delay: KestraneTheme.tooltipDelay
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "filterClipsMenu"
        y: button.height

        MenuItem { text: "Show"; enabled: false; height: 48 }
        MenuItem {
            objectName: "filterUncircled"
            text: "Uncircled"
            visible: button.model.uncircledOffered
            height: visible ? 48 : 0
            checkable: true
            checked: button.model.showUncircled
            onTriggered: button.model.chooseUncircled()
        }
        Instantiator {
            model: button.model.cameraEntries
            delegate: MenuItem {
                required property var modelData
                objectName: "filterCamera-" + modelData.name
                text: "Camera " + modelData.name
                height: 48
                checkable: true
                checked: modelData.checked
                onTriggered: button.model.chooseCamera(modelData.name)
            }
            onObjectAdded: (index, object) => menu.insertItem(index + 2, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
        MenuSeparator { height: 16 }
        MenuItem {
            objectName: "filterShowAll"
            height: 48
            contentItem: Label {
                text: "Show all"
                color: KestraneTheme.primary
                verticalAlignment: Text.AlignVCenter
                leftPadding: 16
            }
            onTriggered: button.model.showAll()
        }
    }
}
