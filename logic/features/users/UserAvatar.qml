import QtQuick
import Kestrane

// A member's picture in a circle, loaded through the image cache; an empty circle until then.
Canvas {
    id: avatar

    property string source
    readonly property url imageUrl: source.length > 0 ? ClipThumbnails.source(source) : ""

    objectName: "userAvatar"
    implicitWidth: 40
    implicitHeight: 40

    onImageUrlChanged: {
        if (imageUrl.toString().length > 0)
            loadImage(imageUrl)
        requestPaint()
    }
    onImageLoaded: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI)
        ctx.closePath()
        ctx.fillStyle = "#616161"
        ctx.fill()
        if (imageUrl.toString().length > 0 && isImageLoaded(imageUrl)) {
            ctx.clip()
            ctx.drawImage(imageUrl, 0, 0, width, height)
        }
    }
}
