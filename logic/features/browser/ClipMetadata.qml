import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The clip's metadata rows: the label at the start, the value at the end in grey.
Column {
    id: panel

    // {label, value} maps.
    property var rows: []

    objectName: "clipMetadata"
    padding: 16
    spacing: 4

    Repeater {
        model: panel.rows
        RowLayout {
            required property var modelData
            width: panel.width - 2 * panel.padding
            Label {
                objectName: "metadataLabel"
                text: modelData.label
                font.pixelSize: 14
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "metadataValue"
                text: modelData.value
                font.pixelSize: 14
                color: "grey"
            }
        }
    }
}
