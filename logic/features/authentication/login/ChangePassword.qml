import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The password change of the signed-in user: the current password, the new one twice and
// "Change password". The fields stay filled after a change.
ColumnLayout {
    id: form

    // Handed on by the page that shows the form.
    required property Screens screens
    property ChangePasswordModel model: screens.changePassword(form)

    objectName: "changePassword"
    spacing: 0

    function save() {
        const newValid = newPassword.validate()
        const repeatValid = repeat.validate()
        if (newValid && repeatValid)
            form.model.save(current.text, newPassword.text)
    }

    LoginTextField {
        id: current
        key: "currentPasswordField"
        Layout.fillWidth: true
        label: "Current Password"
        secret: true
        eyeButton: false
        onAccepted: focusNext()
    }
    LoginTextField {
        id: newPassword
        key: "changeNewPasswordField"
        Layout.fillWidth: true
        label: "New Password"
        secret: true
        eyeButton: false
        checkWhileTyping: touched
        check: LoginFormRules.newPassword
        onAccepted: focusNext()
    }
    LoginTextField {
        id: repeat
        key: "repeatPassword"
        Layout.fillWidth: true
        label: S.login_retype_password
        secret: true
        eyeButton: false
        checkWhileTyping: touched
        check: function(text) { return LoginFormRules.changeRepeat(text, newPassword.text) }
        onAccepted: form.save()
    }

    Item { Layout.preferredHeight: 12 }

    OutlinedButton {
        objectName: "changePasswordButton"
        Layout.alignment: Qt.AlignRight
        text: "Change password"
        busy: form.model.saving
        onClicked: form.save()
    }
}
