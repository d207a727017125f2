import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// One job: the badge of its type on the colour of its state, its name, the line of its times
// and progress, and a progress bar while it runs.
Rectangle {
    id: tile

    property string name
    property string subtitle
    property color badgeColour
    property string glyph
    property string typeText
    property bool showProgress
    property real progress

    radius: 4
    color: KestraneTheme.surface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 16

        Rectangle {
            objectName: "jobBadge"
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: tile.badgeColour
            Label {
                anchors.centerIn: parent
                font.family: "Material Icons"
                font.pixelSize: 22
                color: "white"
                text: tile.glyph
            }
            HoverHandler { id: badgeHover }
            ToolTip.visible: badgeHover.hovered
            ToolTip.text: tile.typeText
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "jobName"
                Layout.fillWidth: true
                text: tile.name
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            Label {
                objectName: "jobSubtitle"
                Layout.fillWidth: true
                text: tile.subtitle
                opacity: 0.7
                elide: Text.ElideRight
            }
            ProgressBar {
                objectName: "jobProgress"
                Layout.fillWidth: true
                visible: tile.showProgress
                value: tile.progress
            }
        }
    }
}
