import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// One of the two ways the metadata arrive: the chosen tile has the secondary colour and a check
// mark, the other a grey background and a filled circle.
Rectangle {
    id: tile

    property string label
    property string line
    property bool chosen: false

    signal tapped()

    implicitWidth: 340
    implicitHeight: content.implicitHeight + 36
    radius: 4
    color: chosen ? KestraneTheme.accent : "#424242"

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 18
        spacing: 6
        RowLayout {
            spacing: 8
            Label {
                font.family: "Material Icons"
                font.pixelSize: 20
                text: tile.chosen ? "\ue86c" : "\ue061"
                color: tile.chosen ? KestraneTheme.onPrimary : Material.foreground
            }
            Label {
                text: tile.label
                font.pixelSize: 16
                font.weight: Font.Medium
                color: tile.chosen ? KestraneTheme.onPrimary : Material.foreground
            }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: tile.line
            font.pixelSize: 12
            color: tile.chosen ? KestraneTheme.onPrimary : Material.foreground
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
}
