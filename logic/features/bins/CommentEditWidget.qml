import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// The entry row of the comments: a field and the send control. Starting to edit a comment puts
// its text into the field and the focus on it; otherwise the field keeps what was typed, also
// when the editing ends because another list of comments arrived.
RowLayout {
    id: entry

    property BinCommentsModel model
    property string editingId
    property string editingText

    function send() {
        if (entry.model)
            entry.model.send(field.text)
    }

    objectName: "commentEntry"
    spacing: 8

    onEditingIdChanged: {
        if (editingId !== "") {
            // The model's text: the binding of editingText may not have caught up yet.
            field.text = entry.model ? entry.model.editingText : editingText
            field.forceActiveFocus()
        }
    }

    Connections {
        target: entry.model
        function onSent() { field.text = "" }
    }

    TextField {
        id: field
        objectName: "commentField"
        Layout.fillWidth: true
        Layout.margins: 24
        Layout.rightMargin: 0
        placeholderText: S.comments_add_comment
        EnterKey.type: Qt.EnterKeyDone
        onAccepted: entry.send()
    }
    ToolButton {
        objectName: "commentSendButton"
        Layout.rightMargin: 24
        font.family: "Material Icons"
        font.pixelSize: 24
        text: "\ue163" // send
        Accessible.name: S.button_send
        onClicked: entry.send()
    }
}
