import QtQuick
import QtQuick.Controls

// A list of rows 80 logical pixels high with a column of day headers on the left: each group's
// header stands beside its first row, and a floating header at the top keeps the header of the
// top row in view until the group's last row leaves the top.
Item {
    id: root

    property alias model: list.model
    // The model's showsHeader(row, currentIndex) and header(row).
    property var headerModel
    readonly property int itemExtent: 80
    // The row at the top.
    readonly property int currentIndex: Math.floor(list.contentY / itemExtent)

    ListView {
        id: list
        objectName: "sideHeaderList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

        delegate: Item {
            required property int index
            required property string name
            required property string subtitle
            required property color badgeColour
            required property string glyph
            required property string typeText
            required property bool showProgress
            required property real progress
            required property string header

            width: ListView.view.width
            height: root.itemExtent

            HeaderWidget {
                id: rowHeader
                anchors.left: parent.left
                anchors.top: parent.top
                text: header
                opacity: root.headerModel.showsHeader(index, root.currentIndex) ? 1 : 0
            }
            JobTile {
                anchors.left: rowHeader.right
                anchors.right: parent.right
                anchors.top: parent.top
                height: root.itemExtent - 4
                name: parent.name
                subtitle: parent.subtitle
                badgeColour: parent.badgeColour
                glyph: parent.glyph
                typeText: parent.typeText
                showProgress: parent.showProgress
                progress: parent.progress
            }
        }
    }

    HeaderWidget {
        objectName: "floatingHeader"
        anchors.left: parent.left
        anchors.top: parent.top
        visible: list.count > 0
        text: list.count > 0 ? root.headerModel.header(Math.max(root.currentIndex, 0)) : ""
        // list.count: evaluated again when the rows change.
        opacity: list.count > 0
                 && !root.headerModel.showsHeader(Math.max(root.currentIndex, 0), root.currentIndex)
                 ? 1 : 0
    }
}
