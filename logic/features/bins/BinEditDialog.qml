import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The bin editor: the thumbnail, the name and description, the readers chosen from the
// project's members (searchable, with "Invite user"), SAVE and DELETE BIN.
Item {
    id: dialog

    property Screens screens: AppRoot.screens
    property BinPageModel pageModel
    property BinEditModel model: pageModel ? pageModel.binEditor(dialog) : null
    signal closeRequested()
    signal binDeleted()

    objectName: "binEditDialog"

    Connections {
        target: dialog.model
        function onReaderAdded() { dialog.closeRequested() }
    }

    Flickable {
        anchors.fill: parent
        visible: dialog.model !== null && dialog.model.loaded
        contentHeight: form.implicitHeight + 64
        clip: true

        ColumnLayout {
            id: form
            x: 16
            y: 32
            width: parent.width - 32
            spacing: 0

            Image {
                objectName: "binEditThumbnail"
                Layout.fillWidth: true
                Layout.preferredHeight: width * 9 / 16
                // Through the cards' resolver: object-storage addresses load too.
                source: ClipThumbnails.source(dialog.model ? dialog.model.thumbnailUrl : "")
                fillMode: Image.PreserveAspectCrop
                clip: true
                opacity: status === Image.Ready ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 300 } }
                Rectangle { anchors.fill: parent; color: KestraneTheme.surface; z: -1 }
            }
            Item { Layout.preferredHeight: 16 }
            TextField {
                id: nameField
                objectName: "binNameField"
                Layout.fillWidth: true
                placeholderText: "Name"
                text: dialog.model ? dialog.model.name : ""
            }
            TextArea {
                id: descriptionField
                objectName: "binDescriptionField"
                Layout.fillWidth: true
                Layout.maximumHeight: 4 * font.pixelSize * 1.6 + topPadding + bottomPadding
                placeholderText: "Description"
                wrapMode: TextEdit.Wrap
                text: dialog.model ? dialog.model.description : ""
            }
            Item { Layout.preferredHeight: 32 }
            Label { text: "Users"; font.pixelSize: 16; font.weight: Font.Medium }
            // The picker: the chosen members, and the button that opens the searchable list.
            ItemDelegate {
                objectName: "userPicker"
                Layout.fillWidth: true
                text: {
                    if (!dialog.model)
                        return ""
                    const users = dialog.model.users
                    const names = []
                    for (const i of dialog.model.selectedIndexes)
                        names.push(users[i].title)
                    return names.length > 0 ? names.join(", ") : "Select users"
                }
                onClicked: userDialog.open()
            }
            Item { Layout.preferredHeight: 32 }
            Button {
                objectName: "binSaveButton"
                Layout.fillWidth: true
                text: "SAVE"
                highlighted: true
                onClicked: {
                    dialog.model.save(nameField.text, descriptionField.text)
                    dialog.closeRequested()
                }
            }
            Item { Layout.preferredHeight: 32 }
            Button {
                objectName: "binDeleteBinButton"
                Layout.fillWidth: true
                text: "DELETE BIN"
                Material.background: "#d32f2f"
                Material.foreground: "white"
                onClicked: deleteBinConfirmation.open()
            }
        }
    }

    // The searchable choice of readers.
    Popup {
        id: userDialog
        objectName: "userDialog"
        parent: Overlay.overlay
        readonly property bool wideWindow: parent && parent.width > 600
        x: wideWindow ? 80 : 16
        y: wideWindow ? 60 : 16
        width: parent ? parent.width - 2 * x : 0
        height: parent ? parent.height - 2 * y : 0
        modal: true
        leftPadding: 45
        rightPadding: 45
        topPadding: 35
        bottomPadding: 35
        property var shownRows: dialog.model ? dialog.model.search(searchField.text) : []
        onOpened: searchField.text = ""

        ColumnLayout {
            anchors.fill: parent
            TextField {
                id: searchField
                objectName: "userSearchField"
                Layout.fillWidth: true
                placeholderText: "Search"
            }
            ListView {
                objectName: "userList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: userDialog.shownRows
                delegate: CheckDelegate {
                    required property var modelData
                    readonly property var user: dialog.model.users[modelData]
                    objectName: "userItem:" + user.email
                    width: ListView.view.width
                    checked: user.selected
                    contentItem: Column {
                        Label { text: user.title }
                        Label { text: user.email; opacity: 0.7; font.pixelSize: 12 }
                    }
                    onClicked: dialog.model.toggle(modelData)
                }
            }
            MenuSeparator { Layout.fillWidth: true }
            Item { Layout.preferredHeight: 8 }
            Button {
                objectName: "inviteUserButton"
                flat: true
                font.pixelSize: 16
                text: "\u002b  Invite user"
                onClicked: {
                    userDialog.close()
                    inviteDialog.open()
                }
            }
            Button {
                objectName: "userDialogClose"
                Layout.alignment: Qt.AlignRight
                flat: true
                text: "CLOSE"
                onClicked: userDialog.close()
            }
        }
    }

    Popup {
        id: inviteDialog
        objectName: "/inviteUser"
        parent: Overlay.overlay
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        closePolicy: Popup.NoAutoClose
        Loader {
            anchors.fill: parent
            active: inviteDialog.visible
            sourceComponent: InviteUserDialog {
                model: dialog.pageModel.inviteUser(inviteDialog)
                onFinished: userId => {
                    inviteDialog.close()
                    if (userId !== "")
                        dialog.model.addInvited(userId)
                }
            }
        }
    }

    Dialog {
        id: deleteBinConfirmation
        objectName: "deleteBinConfirmation"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Delete bin " + (dialog.model ? dialog.model.name : "") + "?"
        Label { text: "This action cannot be undone!" }
        footer: DialogButtonBox {
            Button {
                text: S.button_cancel_material
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "deleteBinConfirm"
                text: "DELETE"
                flat: true
                Material.foreground: KestraneTheme.error
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: {
            dialog.model.deleteBin()
            dialog.binDeleted()
        }
    }
}
