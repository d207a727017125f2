import QtQuick

// A circular status badge: a white icon (a Material Icons glyph) on a fill colour; no action.
Rectangle {
    id: badge

    property string icon
    property color fill: "green"
    property int iconSize: 20

    objectName: "circleIconButton"
    implicitWidth: iconSize + 16
    implicitHeight: iconSize + 16
    width: implicitWidth
    height: implicitHeight
    radius: width / 2
    color: fill

    Text {
        anchors.centerIn: parent
        font.family: "Material Icons"
        font.pixelSize: badge.iconSize
        color: "white"
        text: badge.icon
    }
}
