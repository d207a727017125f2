import QtQuick
import Kestrane

// A store badge, 48 logical pixels high; a tap opens the store's page.
Image {
    id: badge

    property url target

    height: 48
    fillMode: Image.PreserveAspectFit
    sourceSize.height: 144
    smooth: true

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: StoreLinks.open(badge.target)
    }
}
