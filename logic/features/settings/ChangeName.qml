import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The identity editor: both names required, checked when saving; Enter in either field saves
// like the button. The e-mail address can not be changed here.
ColumnLayout {
    id: form
    required property SettingsPageModel model
    property string firstError: ""
    property string lastError: ""

    objectName: "changeName"
    spacing: 4

    function save() {
        form.firstError = form.model.nameFieldError(firstName.text)
        form.lastError = form.model.nameFieldError(lastName.text)
        if (form.firstError === "" && form.lastError === "")
            form.model.saveIdentity(firstName.text, lastName.text)
    }

    Label { text: "First Name"; opacity: 0.7; font.pixelSize: 12 }
    TextField {
        id: firstName
        objectName: "firstName"
        Layout.fillWidth: true
        placeholderText: "First Name"
        text: form.model.firstName
        onAccepted: form.save()
        Keys.onTabPressed: lastName.forceActiveFocus()
    }
    Label {
        objectName: "firstNameError"
        visible: form.firstError !== ""
        text: form.firstError
        color: KestraneTheme.error
    }
    Label { text: "Last Name"; opacity: 0.7; font.pixelSize: 12 }
    TextField {
        id: lastName
        objectName: "lastName"
        Layout.fillWidth: true
        placeholderText: "Last Name"
        text: form.model.lastName
        onAccepted: form.save()
    }
    Label {
        objectName: "lastNameError"
        visible: form.lastError !== ""
        text: form.lastError
        color: KestraneTheme.error
    }
    Label { text: "E-Mail address can't be changed"; opacity: 0.7; font.pixelSize: 12 }
    TextField {
        objectName: "email"
        Layout.fillWidth: true
        enabled: false
        placeholderText: "E-Mail address can't be changed"
        text: form.model.email
    }
    Item { implicitHeight: 12 }
    OutlinedButton {
        objectName: "saveName"
        Layout.alignment: Qt.AlignRight
        text: S.button_save.toUpperCase()
        onClicked: form.save()
    }
    Item { Layout.fillHeight: true }
}
