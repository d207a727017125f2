import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// The upload row: "Uploading" over the time remaining, the total speed and the queues.
ItemDelegate {
    id: row

    objectName: "uploadStats"
    hoverEnabled: false
    contentItem: Column {
        spacing: 2
        Label {
            text: "Uploading"
            font.pixelSize: 16
        }
        Label {
            objectName: "uploadStatsDetails"
            width: row.availableWidth
            text: row.text
            opacity: 0.7
            wrapMode: Text.WordWrap
        }
    }
}
