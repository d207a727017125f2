// The player or picture underneath at the given aspect ratio, and, when `show` is set, the
// viewer's e-mail address laid faintly over it. The text takes no pointer input, so taps and
// clicks reach the player's controls.
import QtQuick

Item {
    id: root

    property string text: ""
    property bool show: false
    property real aspectRatio: 16 / 9
    default property alias child: frame.data

    Item {
        id: frame
        anchors.centerIn: parent
        width: root.aspectRatio > 0 ? Math.min(root.width, root.height * root.aspectRatio) : root.width
        height: root.aspectRatio > 0 ? width / root.aspectRatio : root.height
    }

    Item {
        objectName: "watermark"
        visible: root.show && root.text !== ""
        x: frame.x
        y: frame.y + 80
        width: frame.width
        height: Math.max(0, frame.height - 80)
        z: 1

        Text {
            id: label
            anchors.centerIn: parent
            text: root.text
            color: "white"
            opacity: 0.08
            font.pixelSize: 40
            scale: implicitWidth > 0 ? Math.max(0, frame.width - 48) / implicitWidth : 1
        }
    }
}
