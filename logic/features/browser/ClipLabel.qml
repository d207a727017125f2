import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// The title of a clip card in a box with its top-right corner cut, then the optional icon. It
// fades out while the zen mode is on, unless it is always shown.
Item {
    id: label

    property string title
    property bool alwaysShown: false
    property string trailingIcon
    property color trailingIconColor: Material.foreground
    property ZenMode zenMode: AppRoot.screens.zenMode()
    // The room on the card: a longer title is cut with an ellipsis.
    property real maximumWidth: Infinity

    objectName: "clipLabel"
    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 12
    opacity: alwaysShown || !zenMode || !zenMode.enabled ? 0.99 : 0
    Behavior on opacity { NumberAnimation { duration: 1300; easing.type: Easing.OutQuart } }

    // The box, its top-right corner cut with radius 4: plain rectangles and one triangle, which
    // the scene graph draws together with every other card's.
    Item {
        id: box
        objectName: "clipLabelBox"
        readonly property color fill: label.Material.dialogColor
        anchors.fill: parent

        Rectangle {
            y: 4
            width: parent.width
            height: Math.max(0, parent.height - 4)
            color: box.fill
        }
        Rectangle {
            width: Math.max(0, parent.width - 4)
            height: Math.min(4, parent.height)
            color: box.fill
        }
        BevelCorner {
            x: parent.width - 4
            size: 4
            color: box.fill
            corner: Qt.BottomLeftCorner
        }
    }

    Row {
        id: row
        x: 6
        y: 6
        spacing: 4

        Label {
            objectName: "clipLabelTitle"
            width: Math.max(0, Math.min(implicitWidth, label.maximumWidth - 12
                - (icon.visible ? icon.implicitWidth + row.spacing : 0)))
            text: label.title
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Label {
            id: icon
            objectName: "clipLabelIcon"
            visible: label.trailingIcon !== ""
            text: label.trailingIcon
            color: label.trailingIconColor
            font.family: "Material Icons"
            font.pixelSize: 12
        }
    }

}
