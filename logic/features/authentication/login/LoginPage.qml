import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The page of "/login" and "/signUp": the content of the session's state (the sign-in form, the
// code form, progress), or the registration form; the demo button; on wide windows the picture
// panel at the left. The session's states drive it; after a sign-in the router's redirect moves
// on.
Page {
    id: page

    property bool signUp: false
    // The models of this page and its parts (tests hand in their own).
    property Screens screens: AppRoot.screens
    property LoginPageModel model: screens.loginPage(page)
    // Whether password fields hide their text (shared by every password field of the page).
    property bool obscured: true
    property bool animatedBackground: false
    readonly property bool wide: width > 960
    readonly property string contentKind: {
        if (!model)
            return "empty"
        if (model.signUpMode)
            return "signUp"
        switch (model.state) {
        case LoginPageModel.LocalAuthPending:
        case LoginPageModel.LoggedIn:
            return "space"
        case LoginPageModel.LocalAuthenticationFailed:
        case LoginPageModel.SigningIn:
        case LoginPageModel.LoggedOut:
        case LoginPageModel.WrongCredentials:
            return "signIn"
        case LoginPageModel.MfaChallenge:
            return "mfa"
        case LoginPageModel.SigningInWithMfa:
            return "progress"
        }
        return "empty"
    }
    readonly property bool showsDemoButton: model && !model.signUpMode
        && (model.state === LoginPageModel.Initial || model.state === LoginPageModel.LoggedOut
            || model.state === LoginPageModel.WrongCredentials)

    objectName: "loginPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    Component.onCompleted: model.signUpRoute = page.signUp

    function openForgotPassword() {
        forgotPassword.active = true
    }
    function closeForgotPassword(email) {
        forgotPassword.active = false
        model.email = email === undefined || email === null ? "" : email
        if (content.item && content.item.setEmail)
            content.item.setEmail(model.email)
    }

    Item {
        anchors.fill: parent

        Item {
            id: picturePanel
            objectName: "loginPicturePanel"
            visible: page.wide
            width: visible ? parent.width * 21 / 34 : 0
            height: parent.height
            clip: true

            Image {
                anchors.fill: parent
                source: "qrc:/assets/login/background.jpg"
                fillMode: Image.PreserveAspectCrop
            }
        }

        Item {
            id: formPanel
            objectName: "loginFormPanel"
            x: picturePanel.width
            width: parent.width - picturePanel.width
            height: parent.height

            Loader {
                anchors.fill: parent
                active: page.animatedBackground
                sourceComponent: LinesAnimation {
                    opacity: 0.4
                    speed: 0.5
                    count: 50
                }
            }

            Flickable {
                id: scroller
                anchors.fill: parent
                contentWidth: width
                contentHeight: column.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollIndicator.vertical: ScrollIndicator {}

                ColumnLayout {
                    id: column
                    width: scroller.width
                    spacing: 0

                    Image {
                        objectName: "logo"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.margins: 32
                        Layout.preferredHeight: 200
                        Layout.preferredWidth: 200
                        source: "qrc:/assets/icon.png"
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        mipmap: true
                        MouseArea {
                            anchors.fill: parent
                            onPressAndHold: page.animatedBackground = !page.animatedBackground
                        }
                    }

                    Item { Layout.preferredHeight: 32 }

                    Loader {
                        id: content
                        objectName: "loginContent"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 260
                        Layout.preferredHeight: item ? item.implicitHeight : 0
                        sourceComponent: {
                            switch (page.contentKind) {
                            case "signUp": return signUpForm
                            case "signIn": return signInForm
                            case "mfa": return mfaForm
                            case "progress": return progress
                            case "space": return space
                            }
                            return empty
                        }
                    }

                    Item { Layout.preferredHeight: 20 }

                    HorizontalDivider {
                        visible: page.showsDemoButton
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Item {
                        visible: page.showsDemoButton
                        Layout.preferredHeight: 40
                    }
                    DemoButton {
                        visible: page.showsDemoButton
                        Layout.alignment: Qt.AlignHCenter
                        model: page.model
                    }
                    Item { Layout.preferredHeight: 32 }
                }
            }
        }
    }

    Component {
        id: signInForm
        SignInForm {
            width: 260
            model: page.model
            obscured: page.obscured
            onToggleObscured: page.obscured = !page.obscured
            onForgotPassword: page.openForgotPassword()
        }
    }
    Component {
        id: signUpForm
        SignUpForm {
            width: 260
            model: page.model
            obscured: page.obscured
            onToggleObscured: page.obscured = !page.obscured
        }
    }
    Component {
        id: mfaForm
        MfaCodeForm {
            width: 260
            model: page.model
        }
    }
    Component {
        id: progress
        Item {
            objectName: "mfaProgress"
            width: 260
            implicitHeight: 48
            ProgressRing {
                anchors.centerIn: parent
                color: KestraneTheme.primary
            }
        }
    }
    Component {
        id: space
        Item {
            objectName: "loginSpace"
            width: 260
            implicitHeight: 400
        }
    }
    Component {
        id: empty
        Item {
            objectName: "loginEmpty"
            width: 260
            implicitHeight: 0
        }
    }

    Loader {
        id: forgotPassword
        objectName: "forgotPasswordLoader"
        anchors.fill: parent
        active: false
        z: 10
        sourceComponent: ForgotPassword {
            model: page.model
            email: page.model.email
            onClosed: (email) => page.closeForgotPassword(email)
        }
        opacity: active ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
}
