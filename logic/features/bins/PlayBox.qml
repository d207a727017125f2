import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// One clip's page in the pager: a card with the player and the clip's name and description
// (editable by administrators), then the clip's comments; the whole scrolls vertically.
Flickable {
    id: box

    property BinPageModel model
    property string clipId
    property string name
    property string description
    property Component player
    property bool editing: false

    function save() {
        box.model.updateClipMetadata(box.clipId, nameField.text, descriptionField.text)
        box.editing = false
    }

    objectName: "playBox:" + clipId
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        width: box.width
        spacing: 0

        Pane {
            Layout.fillWidth: true
            padding: 0
            // The card's raised look is drawn without an item layer: the scene graph keeps the
            // texture of every layer that a page of the pager had.
            background: Rectangle {
                color: KestraneTheme.surface
                radius: 2
                Rectangle {
                    z: -1
                    anchors.fill: parent
                    anchors.topMargin: 1
                    anchors.bottomMargin: -2
                    radius: 3
                    color: Qt.rgba(0, 0, 0, 0.4)
                }
            }

            ColumnLayout {
                width: parent.width
                spacing: 0

                Loader {
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? width / item.ratio : width * 9 / 16
                    sourceComponent: box.player
                }
                // Shown: name, description, and for administrators the edit control.
                RowLayout {
                    objectName: "clipInfo"
                    visible: !box.editing
                    Layout.fillWidth: true
                    Layout.margins: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { objectName: "clipName"; text: box.name; font.pixelSize: 16; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label {
                            objectName: "clipDescription"
                            visible: box.description !== ""
                            text: box.description
                            opacity: 0.8
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    ToolButton {
                        objectName: "clipEditButton"
                        visible: box.model && box.model.admin
                        font.family: "Material Icons"
                        font.pixelSize: 18
                        text: "\ue3c9"
                        Accessible.name: "Edit clip"
                        onClicked: box.editing = true
                    }
                }
                // Editing: the two fields and the save control.
                RowLayout {
                    objectName: "clipEditor"
                    visible: box.editing
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8 + 16
                    TextField {
                        id: nameField
                        objectName: "clipNameField"
                        Layout.fillWidth: true
                        placeholderText: "Name"
                        text: box.name
                        onAccepted: box.save()
                    }
                    TextField {
                        id: descriptionField
                        objectName: "clipDescriptionField"
                        Layout.fillWidth: true
                        placeholderText: "Description"
                        text: box.description
                        onAccepted: box.save()
                    }
                    ToolButton {
                        objectName: "clipSaveButton"
                        font.family: "Material Icons"
                        font.pixelSize: 18
                        text: "\ue161" // save
                        Accessible.name: S.button_save
                        onClicked: box.save()
                    }
                }
            }
        }
        Item { Layout.preferredHeight: 16 }
        CommentsWidget {
            Layout.fillWidth: true
            model: box.model ? box.model.comments(box, box.clipId) : null
        }
    }
}
