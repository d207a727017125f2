import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// A bar chart of hours: a title, a legend, an axis of hours, one bar per entry of `bars`
// ({label, hours}) with its label below (at most 4 labels per 100 points, turned by 45° when they
// would overlap) and the bar's value shown on a tap.
ColumnLayout {
    id: chart

    required property string title
    required property var bars
    property int selected: -1

    readonly property real maxHours: {
        let m = 0
        for (let i = 0; i < bars.length; ++i)
            m = Math.max(m, bars[i].hours)
        return m > 0 ? m : 1
    }
    readonly property real plotWidth: Math.max(1, plot.width)
    readonly property real slot: bars.length > 0 ? plotWidth / bars.length : plotWidth
    readonly property int labelStep: Math.max(1, Math.ceil(bars.length / Math.max(1, plotWidth / 100 * 4)))
    readonly property bool turnLabels: slot * labelStep < 60

    objectName: "hoursBarChart:" + title
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: chart.title
            font.pixelSize: 18
        }
        Rectangle {
            width: 12
            height: 12
            color: KestraneTheme.accent
        }
        Label {
            text: "Hours"
            font.pixelSize: 12
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 260

        // The axis of hours.
        Column {
            id: axis
            width: 40
            height: plot.height
            Repeater {
                model: 5
                delegate: Label {
                    required property int index
                    width: axis.width - 6
                    height: axis.height / 4
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: index === 4 ? Text.AlignBottom : Text.AlignTop
                    visible: index < 4
                    text: (chart.maxHours * (4 - index) / 4).toFixed(2)
                    font.pixelSize: 10
                    opacity: 0.7
                }
            }
        }

        Item {
            id: plot
            anchors.left: axis.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.bottomMargin: chart.turnLabels ? 64 : 24

            Repeater {
                model: 5
                delegate: Rectangle {
                    required property int index
                    width: plot.width
                    height: 1
                    y: plot.height * index / 4
                    color: Qt.rgba(1, 1, 1, 0.12)
                }
            }

            Repeater {
                model: chart.bars
                delegate: Item {
                    id: bar
                    required property var modelData
                    required property int index
                    x: chart.slot * index
                    width: chart.slot
                    height: plot.height

                    Rectangle {
                        objectName: "bar"
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.max(2, Math.min(40, bar.width * 0.6))
                        height: plot.height * bar.modelData.hours / chart.maxHours
                        color: KestraneTheme.accent
                    }
                    Label {
                        objectName: "barLabel"
                        visible: bar.index % chart.labelStep === 0
                        text: bar.modelData.label
                        font.pixelSize: 11
                        rotation: chart.turnLabels ? 45 : 0
                        transformOrigin: Item.TopLeft
                        x: chart.turnLabels ? bar.width / 2 : (bar.width - width) / 2
                        y: plot.height + 4
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: chart.selected = chart.selected === bar.index ? -1 : bar.index
                    }
                    ToolTip {
                        objectName: "barTooltip"
                        visible: chart.selected === bar.index
                        text: bar.modelData.hours.toFixed(2) + " h"
                    }
                }
            }
        }
    }
}
