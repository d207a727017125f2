import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The registration form: first and last name, e-mail, the new password twice, Cancel and
// "Sign up".
ColumnLayout {
    id: form

    property LoginPageModel model
    property bool obscured: true

    signal toggleObscured()

    objectName: "signUpForm"
    spacing: 0

    readonly property var fields: [firstName, lastName, email, newPassword, repeat]

    function tryToSignUp() {
        let valid = true
        for (const f of fields)
            valid = f.validate() && valid
        if (valid)
            form.model.signUp(firstName.text, lastName.text, email.text, newPassword.text)
    }
    function reset() {
        for (const f of fields)
            f.reset()
    }

    LoginTextField {
        id: firstName
        key: "firstNameField"
        Layout.fillWidth: true
        hint: S.invite_first_name
        check: LoginFormRules.firstName
        onAccepted: focusNext()
    }
    LoginTextField {
        id: lastName
        key: "lastNameField"
        Layout.fillWidth: true
        hint: S.invite_last_name
        check: LoginFormRules.lastName
        onAccepted: focusNext()
    }
    LoginTextField {
        id: email
        key: "emailField"
        Layout.fillWidth: true
        hint: S.login_email
        inputHints: Qt.ImhEmailCharactersOnly
        check: LoginFormRules.email
        onAccepted: focusNext()
    }
    LoginTextField {
        id: newPassword
        key: "newPasswordField"
        Layout.fillWidth: true
        hint: S.login_password
        secret: true
        obscured: form.obscured
        check: LoginFormRules.password
        onEyeToggled: form.toggleObscured()
        onAccepted: focusNext()
    }
    LoginTextField {
        id: repeat
        key: "passwordRepeatField"
        Layout.fillWidth: true
        hint: S.login_password
        secret: true
        obscured: form.obscured
        check: function(text) { return LoginFormRules.signUpRepeat(text, newPassword.text) }
        onEyeToggled: form.toggleObscured()
        onAccepted: form.tryToSignUp()
    }

    Item { Layout.preferredHeight: 12 }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 8

        Button {
            objectName: "cancelButton"
            flat: true
            font.capitalization: Font.MixedCase
            Material.foreground: KestraneTheme.primary
            text: S.button_cancel_cupertino
            onClicked: {
                form.reset()
                form.model.signUpMode = false
            }
        }
        Item { Layout.fillWidth: true }
        RaisedButton {
            id: send
            objectName: "sendSignUp"
            text: S.login_sign_up_button
            busy: form.model && form.model.registering
            onClicked: form.tryToSignUp()
        }
    }
}
