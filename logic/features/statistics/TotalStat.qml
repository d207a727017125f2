import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// One total of the statistics: its title above, its value below in large type.
Pane {
    id: stat

    required property string title
    required property string value

    objectName: "totalStat:" + title
    Material.elevation: 2
    Material.background: KestraneTheme.surface
    padding: 16

    Column {
        spacing: 8
        Label {
            text: stat.title
            font.pixelSize: 14
            opacity: 0.8
        }
        Label {
            objectName: "totalStatValue"
            text: stat.value
            font.pixelSize: 32
            color: KestraneTheme.accent
        }
    }
}
