import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The password-reset request, shown over the login page with the e-mail typed there. Closes with
// the e-mail the mail went to (SEND) or with nothing (CANCEL).
Rectangle {
    id: page

    property LoginPageModel model
    property string email

    signal closed(var email)

    objectName: "forgotPasswordPage"
    color: KestraneTheme.background

    // Stops clicks from reaching the login page below.
    MouseArea { anchors.fill: parent }

    function save() {
        if (!field.validate())
            return
        page.model.requestPasswordReset(field.text)
    }

    Connections {
        target: page.model
        function onPasswordResetSent(address) { page.closed(address) }
    }

    RowLayout {
        anchors.centerIn: parent
        width: Math.min(page.width - 64, 500)
        spacing: 32

        Image {
            objectName: "logo"
            Layout.preferredWidth: 1
            Layout.fillWidth: true
            Layout.preferredHeight: 140
            Layout.alignment: Qt.AlignVCenter
            source: "qrc:/assets/icon.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }

        ColumnLayout {
            Layout.preferredWidth: 4
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 0

            Label {
                Layout.fillWidth: true
                text: S.login_request_password_reset_link_title
                font.pixelSize: 22
                wrapMode: Text.Wrap
            }
            Item { Layout.preferredHeight: 24 }
            LoginTextField {
                id: field
                key: "forgotPasswordEmailField"
                Layout.fillWidth: true
                hint: S.login_email
                inputHints: Qt.ImhEmailCharactersOnly
                check: LoginFormRules.email
                text: page.email
                onAccepted: page.save()
            }
            Item { Layout.preferredHeight: 12 }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 12
                Button {
                    objectName: "forgotPasswordCancel"
                    flat: true
                    Material.foreground: KestraneTheme.primary
                    text: S.button_cancel_material
                    onClicked: {
                        page.model.cancelPasswordReset()
                        page.closed(undefined)
                    }
                }
                RaisedButton {
                    objectName: "forgotPasswordSend"
                    font.capitalization: Font.AllUppercase
                    enabled: !page.model.sendingReset
                    text: S.button_send
                    onClicked: page.save()
                }
            }
        }
    }
}
