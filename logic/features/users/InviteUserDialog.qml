import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The invitation of a person into a project: names, e-mail address and the permission switches;
// SEND asks the server to invite and ends the dialog with the new member's id (`finished`), and
// leaving ends it with none (asking first once something was entered). Opened inside a page
// (the bin editor), pushed over the page that opens it (the users page), or as the page of the
// route "inviteUser".
Page {
    id: dialog

    property Screens screens: AppRoot.screens
    // As the route's page: the project and whether the person is external.
    property bool external: false
    property InviteUserModel model: screens.inviteUser(dialog, external)
    // Set when the dialog is a route's page: leaving goes back there.
    property string backLocation: ""
    // Pushed over the page that opened it: leaving pops it, back to that page.
    property bool pushed: false
    signal finished(string userId)

    function leave() {
        if (dialog.model.mustAskBeforeLeaving())
            discardDialog.open()
        else
            finish("")
    }
    function finish(userId) {
        dialog.finished(userId)
        if (dialog.pushed)
            dialog.screens.popPage(userId)
        else if (dialog.backLocation !== "")
            dialog.model.leaveTo(dialog.backLocation)
    }
    function validate() {
        firstName.error = dialog.model.firstNameError(firstName.text)
        lastName.error = dialog.model.lastNameError(lastName.text)
        email.error = dialog.model.emailError(email.text)
        return firstName.error === "" && lastName.error === "" && email.error === ""
    }
    function send() {
        if (dialog.model.sending)
            return
        if (validate())
            dialog.model.send(firstName.text, lastName.text, email.text)
    }

    objectName: "inviteUserDialog"
    background: Rectangle { color: KestraneTheme.background }

    Connections {
        target: dialog.model
        function onInvited(userId) { dialog.finish(userId) }
        function onPermissionsChanged() { switches.model = dialog.model.permissions }
    }
    Connections {
        target: S
        function onLocaleChanged() { dialog.model.resetPermissions() }
    }

    header: ToolBar {
        Material.background: KestraneTheme.primary
        height: 56
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "inviteCloseButton"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5cd"
                Accessible.name: S.button_close
                onClicked: dialog.leave()
            }
            Label {
                Layout.fillWidth: true
                text: S.invite_title
                font.pixelSize: 18
                font.weight: Font.Medium
            }
            ToolButton {
                objectName: "inviteSendButton"
                text: S.button_send
                Material.foreground: "white"
                onClicked: dialog.send()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 4
            ProgressBar {
                objectName: "inviteProgress"
                anchors.fill: parent
                visible: dialog.model.sending
                indeterminate: true
            }
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: fields.implicitHeight + 32
            clip: true

            ColumnLayout {
                id: fields
                x: Math.max(16, (parent.width - 500) / 2)
                y: 16
                width: Math.min(500, parent.width - 32)
                spacing: 8

                InviteField {
                    id: firstName
                    objectName: "inviteFirstName"
                    label: S.invite_first_name
                    focus: true
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onTextChanged: dialog.model.fieldEdited(text)
                    onAccepted: lastName.forceActiveFocus()
                }
                InviteField {
                    id: lastName
                    objectName: "inviteLastName"
                    label: S.invite_last_name
                    onTextChanged: dialog.model.fieldEdited(text)
                    onAccepted: email.forceActiveFocus()
                }
                InviteField {
                    id: email
                    objectName: "inviteEmail"
                    label: S.invite_email
                    inputMethodHints: Qt.ImhEmailCharactersOnly
                    onTextChanged: dialog.model.fieldEdited(text)
                    onAccepted: if (dialog.validate()) dialog.forceActiveFocus()
                }
                MenuSeparator { Layout.fillWidth: true }
                Label {
                    Layout.fillWidth: true
                    text: S.invite_permissions_for_project(dialog.model.projectName)
                    font.pixelSize: 22
                    wrapMode: Text.Wrap
                }
                Repeater {
                    id: switches
                    model: dialog.model.permissions
                    delegate: SwitchDelegate {
                        required property int index
                        required property var modelData
                        objectName: "permission:" + modelData.permission
                        Layout.fillWidth: true
                        checked: modelData.given
                        highlighted: modelData.given
                        text: modelData.name
                        contentItem: RowLayout {
                            spacing: 16
                            Label { text: dialog.iconGlyph(modelData.icon); font.family: "Material Icons"; font.pixelSize: 24 }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label { text: modelData.name; elide: Text.ElideRight; Layout.fillWidth: true }
                                Label { text: modelData.description; opacity: 0.7; font.pixelSize: 12; wrapMode: Text.Wrap; Layout.fillWidth: true }
                            }
                            Item { Layout.preferredWidth: 48 }
                        }
                        onToggled: dialog.model.setGiven(index, checked)
                    }
                }
            }
        }
    }

    // Material Icons code points of the switches' icons.
    function iconGlyph(name) {
        const glyphs = {
            "movie": "\ue02c", "filter_tilt_shift": "\ue3e2", "assignment": "\ue85d",
            "monochrome_photos": "\ue403", "local_offer": "\ue54e", "comment": "\ue0b9",
            "cloud_download": "\ue2c0", "download": "\uf090", "assignment_ind": "\ue85e"
        }
        return glyphs[name] || ""
    }

    Dialog {
        id: discardDialog
        objectName: "discardUserInfo"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: S.invite_discard_user_info
        footer: DialogButtonBox {
            Button {
                text: S.button_cancel_material
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "discardConfirm"
                text: S.button_discard_cupertino
                flat: true
                Material.foreground: KestraneTheme.error
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: dialog.finish("")
    }
}
