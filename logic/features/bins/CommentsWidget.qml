import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// A bin clip's comments: an expandable section "Comments" (it starts as the user's setting
// says and writes it on every change) with the comments, oldest first, and the entry row.
ColumnLayout {
    id: panel

    property BinCommentsModel model

    objectName: "comments"
    spacing: 0

    ItemDelegate {
        objectName: "commentsHeader"
        Layout.fillWidth: true
        text: S.clip_detail_comments
        font.pixelSize: 16
        onClicked: if (panel.model) panel.model.open = !panel.model.open
        Label {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 24
            text: panel.model && panel.model.open ? "\ue5ce" : "\ue5cf" // expand less / more
        }
    }
    ColumnLayout {
        objectName: "commentsContent"
        visible: panel.model !== null && panel.model.open && panel.model.state !== "initial"
        Layout.fillWidth: true
        spacing: 0

        Repeater {
            model: panel.model ? panel.model.comments : []
            delegate: CommentWidget {
                required property int index
                required property var modelData
                Layout.fillWidth: true
                comment: modelData
                onEditRequested: panel.model.edit(index)
                onDeleteRequested: panel.model.remove(index)
            }
        }
        CommentEditWidget {
            Layout.fillWidth: true
            model: panel.model
            editingId: panel.model ? panel.model.editingId : ""
            editingText: panel.model ? panel.model.editingText : ""
        }
    }
}
