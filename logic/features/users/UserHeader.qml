import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// A member's avatar, name and e-mail, as both layouts show them.
RowLayout {
    id: header

    property string name
    property string email
    property string avatar

    spacing: 16

    UserAvatar {
        source: header.avatar
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            objectName: "userName"
            Layout.fillWidth: true
            text: header.name
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        Label {
            objectName: "userEmail"
            Layout.fillWidth: true
            text: header.email
            font.pixelSize: 14
            opacity: 0.7
            elide: Text.ElideRight
        }
    }
}
