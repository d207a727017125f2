import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// One project's card: its name and client, the picture, the date and the menu. An archived
// project is dimmed and cannot be chosen.
Item {
    id: card

    property string projectName
    property string projectClient
    property bool projectArchived: false
    property string date
    // Maps {"choice", "text"} in menu order.
    property var menuEntries: []
    // The colour behind the card, which the bevelled corner shows.
    property color backdrop: KestraneTheme.background

    signal selected()
    signal chosen(int choice)

    objectName: "projectCard"
    implicitHeight: column.implicitHeight
    height: implicitHeight
    opacity: projectArchived ? 0.4 : 1.0

    Rectangle {
        anchors.fill: parent
        color: Material.dialogColor
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        ItemDelegate {
            objectName: "projectRow"
            Layout.fillWidth: true
            enabled: !card.projectArchived
            implicitHeight: card.projectClient.length > 0 ? 64 : 48
            background: Rectangle { color: KestraneTheme.accent }
            onClicked: card.selected()
            contentItem: RowLayout {
                spacing: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "projectName"
                        Layout.fillWidth: true
                        text: card.projectName
                        color: KestraneTheme.onPrimary
                        font.pixelSize: 16
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "projectClient"
                        Layout.fillWidth: true
                        visible: card.projectClient.length > 0
                        text: card.projectClient
                        color: KestraneTheme.onPrimary
                        opacity: 0.7
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                }
                Label {
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    text: "\ue037"
                    color: KestraneTheme.onPrimary
                }
            }
        }

        Image {
            objectName: "projectPicture"
            Layout.fillWidth: true
            Layout.preferredHeight: 180
            source: "qrc:/assets/drawer_bg.png"
            fillMode: Image.PreserveAspectCrop
            clip: true
            MouseArea {
                anchors.fill: parent
                enabled: !card.projectArchived
                cursorShape: card.projectArchived ? Qt.ArrowCursor : Qt.PointingHandCursor
                onClicked: card.selected()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.preferredHeight: 48
            Label {
                objectName: "projectDate"
                text: card.date
                font.pixelSize: 12
                opacity: 0.8
            }
            Item { Layout.fillWidth: true; Layout.preferredHeight: 48 }
            ToolButton {
                objectName: "projectMenuButton"
                visible: card.menuEntries.length > 0
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                font.family: "Material Icons"
                font.pixelSize: 16
                text: "\ue5d4"
                onClicked: menu.open()

                Menu {
                    id: menu
                    objectName: "projectMenu"
                    y: parent.height
                    Repeater {
                        model: card.menuEntries
                        MenuItem {
                            required property var modelData
                            objectName: "projectMenuEntry"
                            height: 48
                            text: modelData.text
                            onTriggered: card.chosen(modelData.choice)
                        }
                    }
                }
            }
        }
    }

    // The bevelled top-right corner.
    Canvas {
        width: 15
        height: 15
        anchors.top: parent.top
        anchors.right: parent.right
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = card.backdrop
            ctx.beginPath()
            ctx.moveTo(0, 0)
            ctx.lineTo(width, 0)
            ctx.lineTo(width, height)
            ctx.closePath()
            ctx.fill()
        }
    }
}
