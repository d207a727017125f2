import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// A field of the sign-in screens: the text field (named `key`, so that tests find it), its check
// and the message under it. With `secret` the text is hidden while `obscured` is set, and an eye
// button asks to toggle that.
ColumnLayout {
    id: field

    property string key
    property alias text: input.text
    property alias input: input
    property string hint
    property string label
    property bool secret: false
    property bool obscured: true
    property bool eyeButton: secret
    property int inputHints: Qt.ImhNone
    // function(text) -> the message, "" when valid
    property var check: null
    // Once touched, checked on every change.
    property bool checkWhileTyping: false
    property bool touched: false
    property string errorText: ""

    signal accepted()
    signal eyeToggled()

    spacing: 0

    function validate() {
        errorText = check ? check(input.text) : ""
        return errorText === ""
    }
    function reset(text) {
        input.text = text === undefined ? "" : text
        errorText = ""
        touched = false
    }
    function focusNext() {
        const next = input.nextItemInFocusChain(true)
        if (next)
            next.forceActiveFocus()
    }

    Label {
        visible: field.label !== ""
        Layout.fillWidth: true
        Layout.topMargin: visible ? 8 : 0
        Layout.preferredHeight: visible ? implicitHeight : 0
        text: field.label
        font.pixelSize: 12
        opacity: 0.7
    }

    TextField {
        id: input
        objectName: field.key
        Layout.fillWidth: true
        placeholderText: field.label === "" ? field.hint : ""
        echoMode: field.secret && field.obscured ? TextInput.Password : TextInput.Normal
        inputMethodHints: field.inputHints | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        rightPadding: eye.visible ? eye.width + 4 : 0
        selectByMouse: true
        onTextEdited: {
            field.touched = true
            if (field.checkWhileTyping)
                field.validate()
        }
        onAccepted: field.accepted()

        ToolButton {
            id: eye
            objectName: field.key + "Eye"
            visible: field.eyeButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            focusPolicy: Qt.NoFocus
            font.family: "Material Icons"
            font.pixelSize: 20
            // The open eye while the text is hidden, the crossed-out eye while it is shown.
            text: field.obscured ? "\ue8f4" : "\ue8f5"
            onClicked: field.eyeToggled()
        }
    }

    Label {
        objectName: field.key + "Error"
        visible: field.errorText !== ""
        Layout.fillWidth: true
        text: field.errorText
        wrapMode: Text.Wrap
        color: KestraneTheme.error
        font.pixelSize: 12
    }
}
