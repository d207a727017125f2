import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// One row of the second-factor settings: an icon, a title with an optional line below it, and an
// optional icon button at the end.
Item {
    id: row

    property string glyph
    property string title
    property string subtitle
    property string actionGlyph
    property string actionTooltip
    property string actionName
    property color foreground: KestraneTheme.onSurface
    signal actionClicked()

    implicitHeight: Math.max(56, texts.implicitHeight + 16)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 24

        Label {
            font.family: "Material Icons"
            font.pixelSize: 24
            color: row.foreground
            text: row.glyph
        }
        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: 16
                color: row.foreground
                text: row.title
            }
            Label {
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: row.foreground
                opacity: 0.7
                text: row.subtitle
            }
        }
        ToolButton {
            objectName: row.actionName
            visible: row.actionGlyph !== ""
            font.family: "Material Icons"
            font.pixelSize: 24
            text: row.actionGlyph
            Material.foreground: row.foreground
            ToolTip.visible: hovered
            ToolTip.delay: KestraneTheme.tooltipDelay
            ToolTip.text: row.actionTooltip
            Accessible.name: row.actionTooltip
            onClicked: row.actionClicked()
        }
    }
}
