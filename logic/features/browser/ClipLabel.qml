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

    // The box, its top-right corner cut with radius 4.
    Canvas {
        id: box
        objectName: "clipLabelBox"
        readonly property color fill: label.Material.dialogColor
        anchors.fill: parent
        onFillChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = box.fill
            ctx.beginPath()
            ctx.moveTo(0, 0)
            ctx.lineTo(width - 4, 0)
            ctx.lineTo(width, 4)
            ctx.lineTo(width, height)
            ctx.lineTo(0, height)
            ctx.closePath()
            ctx.fill()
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
