import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// The application-wide notices at the bottom of the window. Put one in the window's root item;
// it mounts the messenger while it exists.
Item {
    id: root
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    height: bar.visible ? bar.height + 16 : 0
    z: 1000

    Component.onCompleted: ScaffoldMessenger.mounted = true
    Component.onDestruction: ScaffoldMessenger.mounted = false

    Rectangle {
        id: bar
        objectName: "rootNotice"
        visible: ScaffoldMessenger.showing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        width: Math.min(root.width - 16,
                        Math.max(label.implicitWidth + 32 + actionButton.width, 280))
        height: Math.max(label.implicitHeight + 28, 48)
        radius: 4
        color: "#323232"

        Label {
            id: label
            objectName: "rootNoticeText"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16 + actionButton.width
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            color: "white"
            text: ScaffoldMessenger.text
        }

        MouseArea {
            anchors.fill: parent
            onClicked: ScaffoldMessenger.hideCurrentSnackBar()
        }

        // The notice's action, when it has one.
        Button {
            id: actionButton
            objectName: "rootNoticeAction"
            visible: ScaffoldMessenger.actionLabel !== ""
            width: visible ? implicitWidth : 0
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: ScaffoldMessenger.actionLabel
            Material.foreground: KestraneTheme.primary
            onClicked: ScaffoldMessenger.triggerAction()
        }
    }
}
