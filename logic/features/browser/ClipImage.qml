import QtQuick
import Kestrane

// A clip's picture from its address, cached on disk and fading in over 300 ms; an empty address
// (or a picture that cannot be had) leaves an empty box.
Item {
    id: box

    property string url
    readonly property alias status: picture.status

    objectName: "clipImage"

    Image {
        id: picture
        objectName: "clipImagePicture"
        anchors.fill: parent
        visible: box.url !== ""
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: Math.max(1, Math.ceil(box.width))
        source: box.url === "" ? "" : ClipThumbnails.source(box.url)
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }
}
