import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// One shooting day: its title and summary line, and, when expanded, one row per reel. In the
// administrator's view the day and the reels whose clips are not all online are dimmed, and such a
// reel offers the list of its missing clips.
Column {
    id: widget

    required property string title
    required property int clipCount
    required property string duration
    required property string size
    required property bool complete
    required property var reels
    property bool adminView: false
    property bool initiallyExpanded: false
    property bool expanded: initiallyExpanded

    signal missingClipsRequested(int reel)

    function summary(count, duration, size) {
        return S.clipCount(count) + " | " + duration + " | " + size
    }

    objectName: "reportWidget:" + title

    ItemDelegate {
        objectName: "reportHeader"
        width: widget.width
        onClicked: widget.expanded = !widget.expanded
        contentItem: RowLayout {
            ColumnLayout {
                Layout.fillWidth: true
                opacity: widget.adminView && !widget.complete ? 0.5 : 1
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    objectName: "reportTitle"
                    text: widget.title
                    font.pixelSize: 16
                }
                Label {
                    Layout.fillWidth: true
                    objectName: "reportSummary"
                    text: widget.summary(widget.clipCount, widget.duration, widget.size)
                    font.pixelSize: 14
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
            }
            Label {
                font.family: "Material Icons"
                font.pixelSize: 24
                text: widget.expanded ? "\ue5ce" : "\ue5cf"
            }
        }
    }

    Repeater {
        model: widget.expanded ? widget.reels : []
        delegate: ItemDelegate {
            id: reelRow
            required property var modelData
            required property int index
            readonly property bool incomplete: widget.adminView && !modelData.complete

            objectName: "reelRow:" + modelData.name
            width: widget.width
            height: 56
            opacity: incomplete ? 0.5 : 1
            contentItem: RowLayout {
                spacing: 16
                Label {
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    text: "\ue623"
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    // Labels that fill the column, so that the column takes the row's free
                    // width (a column of fixed-width labels cannot grow, and the row would
                    // spread the free width between its items).
                    Label {
                        Layout.fillWidth: true
                        text: reelRow.modelData.name
                        font.pixelSize: 14
                    }
                    Label {
                        Layout.fillWidth: true
                        text: widget.summary(reelRow.modelData.clipCount,
                                             reelRow.modelData.duration, reelRow.modelData.size)
                        font.pixelSize: 12
                        color: Qt.rgba(1, 1, 1, 0.7)
                    }
                }
                Label {
                    objectName: "missingClipsInfo"
                    visible: reelRow.incomplete
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    text: "\ue88f"
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: widget.missingClipsRequested(reelRow.index)
                    }
                }
            }
        }
    }
}
