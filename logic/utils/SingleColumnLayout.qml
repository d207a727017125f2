import QtQuick
import Kestrane

// A centred single column at most maxWidth logical pixels wide, clear of the window's system
// areas, padded like AdaptivePadding: v at the sides and v / 2 on top, v being a seventieth of
// the window's width, at most 24.
Item {
    id: root

    property real maxWidth: 500
    default property alias content: container.data

    readonly property real padding: LayoutMetrics.adaptivePaddingValue(Window.width)

    Item {
        id: column
        objectName: "singleColumnBox"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: LayoutMetrics.singleColumnWidth(root.width, root.maxWidth)

        Item {
            id: container
            objectName: "singleColumnContent"
            anchors.fill: parent
            anchors.leftMargin: root.padding
            anchors.rightMargin: root.padding
            anchors.topMargin: root.padding / 2
        }
    }
}
