import QtQuick

// A turning ring for work in progress.
Item {
    id: ring

    property color color: "white"
    property real stroke: 2

    implicitWidth: 36
    implicitHeight: 36

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = ring.stroke
            ctx.strokeStyle = ring.color
            ctx.beginPath()
            const r = Math.min(width, height) / 2 - ring.stroke / 2
            ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        onWidthChanged: requestPaint()
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: ring.visible
        }
    }
}
