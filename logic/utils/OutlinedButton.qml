import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// A button with an outline, an optional icon glyph before its label, and a small progress circle
// in place of the label while busy (it stays pressable).
Button {
    id: button

    property string iconGlyph
    property bool busy: false

    flat: true
    leftPadding: 16
    rightPadding: 16
    Material.foreground: KestraneTheme.primary

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 36
        radius: 4
        color: button.down ? Qt.rgba(0, 0.73, 0.89, 0.16)
                           : button.hovered ? Qt.rgba(0, 0.73, 0.89, 0.08) : "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.24)
    }

    contentItem: Item {
        implicitWidth: busyCircle.visible ? 12 : row.implicitWidth
        implicitHeight: row.implicitHeight

        RowLayout {
            id: row
            anchors.centerIn: parent
            visible: !button.busy
            spacing: 8
            Label {
                visible: button.iconGlyph !== ""
                font.family: "Material Icons"
                font.pixelSize: 18
                text: button.iconGlyph
                color: KestraneTheme.primary
            }
            Label {
                text: button.text
                font.pixelSize: 14
                font.weight: Font.Medium
                color: KestraneTheme.primary
            }
        }

        Canvas {
            id: busyCircle
            objectName: "busyCircle"
            anchors.centerIn: parent
            width: 12
            height: 12
            visible: button.busy
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.lineWidth = 1
                ctx.strokeStyle = KestraneTheme.primary
                ctx.beginPath()
                ctx.arc(6, 6, 5.5, 0, Math.PI * 1.5)
                ctx.stroke()
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: busyCircle.visible
            }
        }
    }
}
