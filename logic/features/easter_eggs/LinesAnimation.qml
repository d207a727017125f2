import QtQuick
import Kestrane

// The animated web of lines behind the login page's content: every frame each particle moves
// once and the web is drawn again. It fills the space it is given.
Item {
    id: animation

    property real speed: 0.5
    property int count: 50

    objectName: "linesAnimation"

    LinePainter {
        id: painter
        objectName: "linePainter"
        anchors.fill: parent
        speed: animation.speed
        count: animation.count
    }

    FrameAnimation {
        running: animation.visible
        onTriggered: painter.advance()
    }
}
