import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// One permission of a member as a choice chip: only the icon, the permission's text as its
// tooltip, filled in the theme's secondary colour while the member holds it. Pressing asks for the
// other value; the chip itself follows the member's record.
AbstractButton {
    id: chip

    property string permission
    property string iconText
    property string iconFont: "Material Icons"
    property string tooltip
    property bool selected: false

    signal toggled(string permission, bool value)

    objectName: "permissionChip_" + permission
    implicitWidth: 40
    implicitHeight: 32
    hoverEnabled: true
    Accessible.name: tooltip
    Accessible.checkable: true
    Accessible.checked: selected

    ToolTip.visible: hovered && tooltip.length > 0
    ToolTip.delay: KestraneTheme.tooltipDelay
    ToolTip.text: tooltip

    background: Rectangle {
        radius: height / 2
        color: chip.selected ? KestraneTheme.accent : "transparent"
        border.width: chip.selected ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0.24)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "white"
            opacity: chip.pressed ? 0.16 : chip.hovered ? 0.08 : 0
        }
    }
    contentItem: Label {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: chip.iconFont
        font.pixelSize: 17
        text: chip.iconText
        color: chip.selected ? KestraneTheme.onPrimary : KestraneTheme.onSurface
    }
    onClicked: toggled(permission, !selected)
}
