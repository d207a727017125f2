import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The code form of the second factor: the prompt with the masked phone number, six boxes for
// the code (sent by itself once the sixth character is typed), the resend button and LOGIN.
ColumnLayout {
    id: form

    property LoginPageModel model
    readonly property alias code: codeInput.text

    objectName: "mfaForm"
    spacing: 0

    Label {
        objectName: "mfaPrompt"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: S.login_mfa_challenge(form.model ? form.model.phoneInfo : "")
    }

    Item { Layout.preferredHeight: 16 }

    // Six boxes over one text input that holds the code.
    Item {
        id: boxes
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: row.implicitWidth
        implicitHeight: 50
        opacity: 0

        OpacityAnimator on opacity {
            from: 0
            to: 1
            duration: 300
        }

        TextInput {
            id: codeInput
            objectName: "mfaCodeField"
            anchors.fill: parent
            maximumLength: 6
            color: "transparent"
            selectionColor: "transparent"
            selectedTextColor: "transparent"
            cursorVisible: false
            cursorDelegate: Item {}
            focus: true
            Component.onCompleted: forceActiveFocus()
            Keys.onPressed: (event) => {
                if (event.matches(StandardKey.Paste))
                    form.model.allowPaste()
            }
            onTextEdited: {
                if (text.length === 6)
                    form.model.completeMfa(text)
            }
        }

        Row {
            id: row
            spacing: 8
            Repeater {
                model: 6
                Rectangle {
                    required property int index
                    objectName: "mfaCodeBox" + index
                    width: 30
                    height: 50
                    radius: 5
                    border.width: 2
                    readonly property bool current: codeInput.activeFocus
                        && index === Math.min(codeInput.text.length, 5)
                    border.color: current ? KestraneTheme.primary : Qt.rgba(1, 1, 1, 0.38)
                    color: KestraneTheme.surface
                    Label {
                        anchors.centerIn: parent
                        font.pixelSize: 22
                        text: codeInput.text.charAt(parent.index)
                    }
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: codeInput.forceActiveFocus()
        }
    }

    Item { Layout.preferredHeight: 8 }

    Flow {
        id: buttons
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: form.width
        Layout.preferredWidth: Math.min(form.width, retry.implicitWidth + login.implicitWidth + 8)
        spacing: 8
        // Side by side when they fit; stacked with LOGIN above when they do not.
        layoutDirection: Qt.LeftToRight
        readonly property bool stacked: retry.implicitWidth + login.implicitWidth + 8 > form.width

        RaisedButton {
            id: login
            visible: buttons.stacked
            objectName: buttons.stacked ? "mfaButton" : "mfaButtonHidden"
            font.capitalization: Font.AllUppercase
            text: S.login
            onClicked: form.model.completeMfa(codeInput.text)
        }
        CountDownRetryButton {
            id: retry
            callback: function() { form.model.resend() }
        }
        RaisedButton {
            visible: !buttons.stacked
            objectName: buttons.stacked ? "mfaButtonHidden" : "mfaButton"
            font.capitalization: Font.AllUppercase
            text: S.login
            onClicked: form.model.completeMfa(codeInput.text)
        }
    }
}
