import QtQuick
import QtQuick.Controls
import Kestrane

// The badge that the demo page lays over the home page: "Sign Up" at the bottom right, in a box
// whose top-left corner is bevelled.
Item {
    id: overlay

    // Handed on by the page that shows the badge.
    required property Screens screens
    property SignUpBadgeModel model: screens.signUpBadge(overlay)

    objectName: "signUpBadgeOverlay"
    anchors.fill: parent

    Item {
        id: badge
        objectName: "signUpBadge"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 160
        height: label.implicitHeight + 32

        Canvas {
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                const bevel = 30
                ctx.reset()
                ctx.fillStyle = KestraneTheme.accent
                ctx.beginPath()
                ctx.moveTo(bevel, 0)
                ctx.lineTo(width, 0)
                ctx.lineTo(width, height)
                ctx.lineTo(0, height)
                ctx.lineTo(0, bevel)
                ctx.closePath()
                ctx.fill()
            }
        }

        Label {
            id: label
            anchors.centerIn: parent
            text: "Sign Up"
            font.pixelSize: 22
            color: KestraneTheme.onPrimary
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: overlay.model.signUp()
        }
    }
}
