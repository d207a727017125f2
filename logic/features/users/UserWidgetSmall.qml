import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// One member's card in the narrow layout: the avatar, name and e-mail with the chips under them.
// Dragging the card from its end towards its start reveals "Send invite" and "Delete", which
// together cover half of the card; a right click offers the same in a menu. Choosing one closes
// the card again.
SwipeDelegate {
    id: card

    property string name
    property string email
    property string avatar
    property var chips: []
    property var held: []

    signal permissionToggled(string permission, bool value)
    signal reInvite()
    signal remove()

    objectName: "userWidgetSmall"
    padding: 0
    topPadding: 8
    bottomPadding: 8
    background: Rectangle { color: "#1e1e1e" }

    function choose(action) {
        swipe.close()
        menu.close()
        if (action === "invite")
            card.reInvite()
        else
            card.remove()
    }

    contentItem: ColumnLayout {
        spacing: 8
        UserHeader {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            name: card.name
            email: card.email
            avatar: card.avatar
        }
        PermissionsWidget {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            chips: card.chips
            held: card.held
            onPermissionToggled: (p, value) => card.permissionToggled(p, value)
        }
    }

    swipe.right: Row {
        anchors.right: parent.right
        height: parent.height
        Rectangle {
            objectName: "swipeSendInvite"
            width: card.width / 4
            height: parent.height
            color: "#2196f3"
            Column {
                anchors.centerIn: parent
                spacing: 4
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    text: "\ue163"
                    color: "white"
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Send invite"
                    color: "white"
                }
            }
            SwipeDelegate.onClicked: card.choose("invite")
        }
        Rectangle {
            objectName: "swipeDelete"
            width: card.width / 4
            height: parent.height
            color: "#f44336"
            Column {
                anchors.centerIn: parent
                spacing: 4
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    text: "\ue872"
                    color: "white"
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Delete"
                    color: "white"
                }
            }
            SwipeDelegate.onClicked: card.choose("delete")
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => menu.popup(card, point.position)
    }

    Menu {
        id: menu
        objectName: "userCardMenu"
        MenuItem {
            objectName: "menuSendInvite"
            text: "Send invite"
            onTriggered: card.choose("invite")
        }
        MenuItem {
            objectName: "menuDelete"
            text: "Delete"
            onTriggered: card.choose("delete")
        }
    }
}
