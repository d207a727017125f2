import QtQuick
import Kestrane

// A member's permissions as a wrapping row of chips, 2 logical pixels apart, in the page's order.
Flow {
    id: flow

    // The chips' descriptions ({"permission", "text", "icon", "font"}) and the names the member
    // holds.
    property var chips: []
    property var held: []

    signal permissionToggled(string permission, bool value)

    objectName: "permissionsWidget"
    spacing: 2

    Repeater {
        model: flow.chips
        PermissionWidget {
            required property var modelData
            permission: modelData.permission
            iconText: modelData.icon
            iconFont: modelData.font
            tooltip: modelData.text
            selected: flow.held.indexOf(modelData.permission) >= 0
            onToggled: (p, value) => flow.permissionToggled(p, value)
        }
    }
}
