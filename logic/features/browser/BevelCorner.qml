import QtQuick

// A triangle in the colour behind a card that cuts one of its corners: the half of the square
// on the side of `corner`. It is a square turned by 45 degrees about that corner, cut to the
// item, which the scene graph draws with the other rectangles, without a texture of its own.
Item {
    id: cut

    property real size: 10
    property color color: "black"
    property int corner: Qt.TopRightCorner

    width: size
    height: size
    clip: true

    Rectangle {
        objectName: "bevelCornerFill"
        readonly property bool atRight: cut.corner === Qt.TopRightCorner
                                      || cut.corner === Qt.BottomRightCorner
        readonly property bool atBottom: cut.corner === Qt.BottomLeftCorner
                                       || cut.corner === Qt.BottomRightCorner
        width: cut.size * Math.SQRT2
        height: width
        x: (atRight ? cut.width : 0) - width / 2
        y: (atBottom ? cut.height : 0) - height / 2
        rotation: 45
        antialiasing: true
        color: cut.color
    }
}
