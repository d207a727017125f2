import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The sign-in form: e-mail, password, "Forgot password?", "Sign up" and LOGIN.
ColumnLayout {
    id: form

    property LoginPageModel model
    property bool obscured: true

    signal toggleObscured()
    signal forgotPassword()

    objectName: "signInForm"
    spacing: 0

    function setEmail(text) { email.reset(text) }
    // The typed values live in the page: a form made again shows them.
    Component.onCompleted: {
        email.reset(form.model ? form.model.email : "")
        password.reset(form.model ? form.model.password : "")
    }
    // LOGIN and Done: check, store the trimmed values and sign in.
    function tryToLogIn() {
        const emailValid = email.validate()
        const passwordValid = password.validate()
        if (emailValid && passwordValid)
            form.model.logIn(email.text, password.text)
    }

    LoginTextField {
        id: email
        key: "emailField"
        Layout.fillWidth: true
        hint: S.login_email
        inputHints: Qt.ImhEmailCharactersOnly
        check: LoginFormRules.email
        onTextChanged: if (form.model) form.model.email = text
        onAccepted: focusNext()
    }

    LoginTextField {
        id: password
        key: "passwordField"
        Layout.fillWidth: true
        hint: S.login_password
        secret: true
        obscured: form.obscured
        check: LoginFormRules.password
        onEyeToggled: form.toggleObscured()
        onAccepted: form.tryToLogIn()
    }

    Item { Layout.preferredHeight: 12 }

    Button {
        objectName: "forgotPasswordButton"
        Layout.alignment: Qt.AlignRight
        flat: true
        padding: 4
        topInset: 0
        bottomInset: 0
        font.pixelSize: 12
        font.capitalization: Font.MixedCase
        Material.foreground: Qt.rgba(1, 1, 1, 0.6)
        text: S.login_forgot_password
        onClicked: form.forgotPassword()
    }

    Item { Layout.preferredHeight: 32 }

    RowLayout {
        Layout.fillWidth: true

        Button {
            objectName: "signupButton"
            flat: true
            font.capitalization: Font.MixedCase
            Material.foreground: KestraneTheme.primary
            text: S.login_sign_up_button
            onClicked: form.model.signUpMode = true
        }
        Item { Layout.fillWidth: true }
        RaisedButton {
            id: loginButton
            objectName: "loginButton"
            text: S.login
            font.capitalization: Font.AllUppercase
            busy: form.model && form.model.state === LoginPageModel.SigningIn
            onClicked: form.tryToLogIn()
        }
    }
}
