import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The comments section: the clip's notes and comments, and the line that adds one or saves the
// edited one. Own comments have edit and delete buttons.
ExpandableSection {
    id: comments

    required property ClipDetailModel detail
    required property ClipDetailPageModel pageModel
    // The CommentsModel of the clip.
    readonly property var model: pageModel.comments(detail, comments)
    property alias input: inputLine

    objectName: "comments"
    title: S.clip_detail_comments
    open: pageModel.commentsOpen
    onToggled: open => pageModel.commentsOpen = open

    Connections {
        target: comments.model
        function onSaved() { inputLine.text = "" }
    }

    // Scrolls the view that holds the section so that the item is in sight, with a margin.
    function bringIntoView(item) {
        let view = item.parent
        while (view && !(view instanceof Flickable))
            view = view.parent
        if (!view)
            return
        const top = item.mapToItem(view.contentItem, 0, 0).y - 24
        const bottom = top + item.height + 48
        if (top < view.contentY)
            view.contentY = Math.max(0, top)
        else if (bottom > view.contentY + view.height)
            view.contentY = Math.max(0, Math.min(view.contentHeight - view.height,
                                                 bottom - view.height))
    }

    ColumnLayout {
        width: parent.width
        spacing: 0

        Repeater {
            model: comments.model
            delegate: Item {
                id: row
                required property string author
                required property string body
                required property string avatar
                required property bool own
                required property string commentId
                objectName: "commentRow"
                Layout.fillWidth: true
                implicitHeight: Math.max(56, content.implicitHeight + 16)

                RowLayout {
                    id: content
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 8
                    spacing: 16

                    Rectangle {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        radius: 20
                        color: KestraneTheme.primary
                        clip: true
                        Label {
                            anchors.centerIn: parent
                            text: row.author.trim().charAt(0)
                            color: KestraneTheme.onPrimary
                        }
                        Image {
                            objectName: "commentAvatar"
                            anchors.fill: parent
                            source: row.avatar
                            asynchronous: true
                            visible: status === Image.Ready
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "commentAuthor"
                            Layout.fillWidth: true
                            text: row.author
                            font.pixelSize: 14
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "commentText"
                            Layout.fillWidth: true
                            text: row.body
                            font.pixelSize: 13
                            opacity: 0.7
                            wrapMode: Text.Wrap
                        }
                    }
                    Row {
                        Layout.preferredWidth: 100
                        layoutDirection: Qt.RightToLeft
                        ToolButton {
                            objectName: "editComment"
                            visible: row.own
                            font.family: "Material Icons"
                            font.pixelSize: 20
                            text: "\ue3c9" // edit
                            onClicked: {
                                inputLine.text = comments.model.startEdit(row.commentId)
                                inputLine.forceActiveFocus()
                                comments.bringIntoView(inputLine)
                            }
                        }
                        ToolButton {
                            objectName: "deleteComment"
                            visible: row.own
                            font.family: "Material Icons"
                            font.pixelSize: 20
                            text: "\ue872" // delete
                            onClicked: comments.model.remove(row.commentId)
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 24

            // While the comment is sent, the line keeps its text, takes no typing and shows a
            // spinner in place of the send button; a failed write leaves the text to send again.
            TextField {
                id: inputLine
                objectName: "commentInput"
                Layout.fillWidth: true
                placeholderText: S.comments_add_comment
                EnterKey.type: Qt.EnterKeyDone
                readOnly: comments.model.saving
                opacity: comments.model.saving ? 0.6 : 1
                onAccepted: comments.model.save(text)
            }
            Item {
                Layout.preferredWidth: sendButton.implicitWidth
                Layout.preferredHeight: sendButton.implicitHeight
                ToolButton {
                    id: sendButton
                    objectName: "sendComment"
                    anchors.fill: parent
                    visible: !comments.model.saving
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    text: "\ue163" // send
                    onClicked: comments.model.save(inputLine.text)
                }
                BusyIndicator {
                    objectName: "sendingComment"
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    visible: comments.model.saving
                    running: visible
                }
            }
        }
    }
}
