import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// One comment: the author's avatar, name and the text; for the author alone the delete and edit
// controls.
RowLayout {
    id: row

    property var comment: ({})
    signal editRequested()
    signal deleteRequested()

    objectName: "comment:" + (comment.commentId || "")
    spacing: 12

    Rectangle {
        Layout.preferredWidth: 40
        Layout.preferredHeight: 40
        Layout.leftMargin: 16
        radius: 20
        color: KestraneTheme.primary
        clip: true
        Label {
            anchors.centerIn: parent
            text: (row.comment.firstName || "?").charAt(0)
            color: KestraneTheme.onPrimary
        }
        Image {
            anchors.fill: parent
            source: row.comment.avatar || ""
            fillMode: Image.PreserveAspectCrop
            visible: status === Image.Ready
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 2
        Label {
            Layout.fillWidth: true
            text: (row.comment.firstName || "") + " " + (row.comment.lastName || "")
            font.weight: Font.Medium
        }
        Label {
            objectName: "commentText"
            Layout.fillWidth: true
            text: row.comment.text || ""
            wrapMode: Text.Wrap
            opacity: 0.85
        }
    }
    Row {
        Layout.preferredWidth: 100
        layoutDirection: Qt.RightToLeft
        ToolButton {
            objectName: "commentEditButton"
            visible: row.comment.mine === true
            font.family: "Material Icons"
            font.pixelSize: 20
            text: "\ue3c9"
            Accessible.name: "Edit comment"
            onClicked: row.editRequested()
        }
        ToolButton {
            objectName: "commentDeleteButton"
            visible: row.comment.mine === true
            font.family: "Material Icons"
            font.pixelSize: 20
            text: "\ue872" // delete
            Accessible.name: "Delete comment"
            onClicked: row.deleteRequested()
        }
    }
}
