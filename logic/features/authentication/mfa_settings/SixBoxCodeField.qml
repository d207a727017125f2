import QtQuick
import QtQuick.Controls
import Kestrane

// Six boxes (30 x 50, corners rounded 5, border 2) over one text input that holds the code;
// focused at once, fading in over 300 ms. Pasting is allowed. Typing the sixth character sends
// `completed` with the whole text.
Item {
    id: field

    property alias text: codeInput.text
    signal completed(string code)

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
        objectName: "mfaSettingsCodeInput"
        anchors.fill: parent
        maximumLength: 6
        color: "transparent"
        selectionColor: "transparent"
        selectedTextColor: "transparent"
        cursorVisible: false
        cursorDelegate: Item {}
        focus: true
        Component.onCompleted: forceActiveFocus()
        onTextEdited: {
            if (text.length === 6)
                field.completed(text)
        }
    }

    Row {
        id: row
        spacing: 8
        Repeater {
            model: 6
            Rectangle {
                required property int index
                objectName: "mfaSettingsCodeBox" + index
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
