import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// One member's row in the wide layout: the avatar, name and e-mail on two thirds of the width the
// chips leave, the chips, and on the last third the buttons that send the invitation again and
// remove the member.
Item {
    id: row

    property string name
    property string email
    property string avatar
    property var chips: []
    property var held: []

    signal permissionToggled(string permission, bool value)
    signal reInvite()
    signal remove()

    objectName: "userWidget"
    implicitHeight: Math.max(72, permissions.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: "#1e1e1e" // a card of elevation 1 on the dark background
    }

    readonly property real leftOver: Math.max(0, width - permissions.width)

    UserHeader {
        x: 16
        width: row.leftOver * 2 / 3 - 16
        anchors.verticalCenter: parent.verticalCenter
        name: row.name
        email: row.email
        avatar: row.avatar
    }
    PermissionsWidget {
        id: permissions
        x: row.leftOver * 2 / 3
        anchors.verticalCenter: parent.verticalCenter
        chips: row.chips
        held: row.held
        onPermissionToggled: (p, value) => row.permissionToggled(p, value)
    }
    RowLayout {
        x: row.leftOver * 2 / 3 + permissions.width + 16
        width: row.leftOver / 3 - 32
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "sendInviteButton"
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue163"
            Accessible.name: "send invite"
            ToolTip.visible: hovered
            ToolTip.delay: KestraneTheme.tooltipDelay
            ToolTip.text: "send invite"
            onClicked: row.reInvite()
        }
        ToolButton {
            objectName: "deleteButton"
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue872"
            Accessible.name: "delete"
            ToolTip.visible: hovered
            ToolTip.delay: KestraneTheme.tooltipDelay
            ToolTip.text: "delete"
            onClicked: row.remove()
        }
    }
}
