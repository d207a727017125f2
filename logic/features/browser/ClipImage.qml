import QtQuick
import Kestrane

// A clip's picture from its address, cached on disk and fading in over 300 ms; an empty address
// (or a picture that cannot be had) leaves an empty box.
//
// The picture is decoded off the event loop at the size it is shown at (pictureSize: the box's
// own, or what its card is laid out at), rounded up to 32 pixels so that a window being resized
// does not decode it again at every step; nothing is asked for while the box has no size.
Item {
    id: box

    property string url
    property size pictureSize: Qt.size(width, height)
    readonly property alias status: picture.status
    readonly property size decodeSize: Qt.size(Math.ceil(pictureSize.width / 32) * 32,
                                               Math.ceil(pictureSize.height / 32) * 32)

    objectName: "clipImage"

    Image {
        id: picture
        objectName: "clipImagePicture"
        anchors.fill: parent
        visible: box.url !== ""
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: box.decodeSize
        source: box.url === "" || box.decodeSize.width < 1 || box.decodeSize.height < 1
                ? "" : ClipThumbnails.source(box.url)
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }
}
