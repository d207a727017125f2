import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// A filled text field of the invitation with the error text under it.
ColumnLayout {
    id: field

    property alias text: input.text
    property alias label: input.placeholderText
    property alias inputMethodHints: input.inputMethodHints
    property string error: ""
    signal accepted()

    function forceActiveFocus() { input.forceActiveFocus() }

    Layout.fillWidth: true
    Layout.topMargin: 8
    Layout.bottomMargin: 8
    spacing: 2
    onFocusChanged: if (focus) input.forceActiveFocus()

    TextField {
        id: input
        objectName: field.objectName + "Input"
        Layout.fillWidth: true
        onAccepted: field.accepted()
    }
    Label {
        objectName: field.objectName + "Error"
        visible: field.error !== ""
        text: field.error
        color: KestraneTheme.error
        font.pixelSize: 12
    }
}
