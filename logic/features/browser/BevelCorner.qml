import QtQuick

// A triangle in the colour behind a card that cuts one of its corners.
Canvas {
    id: cut

    property real size: 10
    property color color: "black"
    property int corner: Qt.TopRightCorner

    width: size
    height: size
    onColorChanged: requestPaint()
    onCornerChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.fillStyle = cut.color
        ctx.beginPath()
        if (cut.corner === Qt.TopRightCorner) {
            ctx.moveTo(0, 0)
            ctx.lineTo(width, 0)
            ctx.lineTo(width, height)
        } else if (cut.corner === Qt.BottomLeftCorner) {
            ctx.moveTo(0, 0)
            ctx.lineTo(width, height)
            ctx.lineTo(0, height)
        } else if (cut.corner === Qt.TopLeftCorner) {
            ctx.moveTo(0, 0)
            ctx.lineTo(width, 0)
            ctx.lineTo(0, height)
        } else {
            ctx.moveTo(width, 0)
            ctx.lineTo(width, height)
            ctx.lineTo(0, height)
        }
        ctx.closePath()
        ctx.fill()
    }
}
