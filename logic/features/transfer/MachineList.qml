import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// The project's transfer machines: cards five times as wide as high, each with its name, its
// owner, its progress while enabled and the switch.
GridLayout {
    id: grid

    property alias model: repeater.model
    signal switched(int row, bool enabled)

    objectName: "machineList"
    columnSpacing: 8
    rowSpacing: 8

    Repeater {
        id: repeater
        delegate: Frame {
            id: card
            required property int index
            required property string machineName
            required property string userName
            required property bool switchedOn
            required property string progressText

            objectName: "machineCard-" + index
            // The cell's width, also when fewer machines than columns leave the row part empty.
            Layout.preferredWidth: (grid.width - (grid.columns - 1) * grid.columnSpacing) / grid.columns
            Layout.preferredHeight: Layout.preferredWidth / 5
            padding: 8

            RowLayout {
                anchors.fill: parent
                spacing: 12
                Label {
                    objectName: "machineProgress"
                    visible: card.progressText !== ""
                    text: card.progressText
                }
                Column {
                    Layout.fillWidth: true
                    Label {
                        text: card.machineName
                        font.pixelSize: 16
                        elide: Text.ElideRight
                        width: parent.width
                    }
                    Label {
                        text: card.userName
                        opacity: 0.7
                        elide: Text.ElideRight
                        width: parent.width
                    }
                }
                Switch {
                    objectName: "machineSwitch"
                    checked: card.switchedOn
                    onToggled: grid.switched(card.index, checked)
                }
            }
        }
    }
}
