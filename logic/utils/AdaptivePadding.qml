import QtQuick
import Kestrane

// Pads its content by a seventieth of the window's width, at most 24 logical pixels, at the
// sides and by half of that on top; leftPadding, rightPadding and topPadding override the
// computed values when set to zero or more.
Item {
    id: root

    property real leftPadding: -1
    property real rightPadding: -1
    property real topPadding: -1
    default property alias content: container.data

    readonly property real padding: LayoutMetrics.adaptivePaddingValue(Window.width)
    readonly property real effectiveLeftPadding: leftPadding >= 0 ? leftPadding : padding
    readonly property real effectiveRightPadding: rightPadding >= 0 ? rightPadding : padding
    readonly property real effectiveTopPadding: topPadding >= 0 ? topPadding : padding / 2

    implicitWidth: effectiveLeftPadding + effectiveRightPadding
                   + (container.children.length > 0 ? container.children[0].implicitWidth : 0)
    implicitHeight: effectiveTopPadding
                    + (container.children.length > 0 ? container.children[0].implicitHeight : 0)

    Item {
        id: container
        objectName: "adaptivePaddingContent"
        anchors.fill: parent
        anchors.leftMargin: root.effectiveLeftPadding
        anchors.rightMargin: root.effectiveRightPadding
        anchors.topMargin: root.effectiveTopPadding
    }
}
