import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// One entry of the settings list: a leading icon, the title with its value (or a line) below,
// and a switch at the end or an action when pressed. A problem line shows in the error colour.
ItemDelegate {
    id: tile
    property string key: ""
    property string glyph: ""
    property string title: ""
    property string value: ""
    property string problem: ""
    property bool hasSwitch: false
    property bool checkedValue: false
    signal switched(bool value)

    objectName: key
    Accessible.name: title
    width: parent ? parent.width : implicitWidth
    padding: 12
    onClicked: if (hasSwitch) tile.switched(!tile.checkedValue)

    contentItem: RowLayout {
        spacing: 16
        Label {
            visible: tile.glyph !== ""
            font.family: "Material Icons"
            font.pixelSize: 24
            text: tile.glyph
            color: Material.foreground
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.title
                font.pixelSize: 15
                elide: Text.ElideRight
            }
            Label {
                objectName: tile.key + "Value"
                Layout.fillWidth: true
                visible: tile.value !== ""
                text: tile.value
                opacity: 0.7
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Label {
                objectName: tile.key + "Problem"
                Layout.fillWidth: true
                visible: tile.problem !== ""
                text: tile.problem
                color: KestraneTheme.error
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        Switch {
            objectName: tile.key + "Switch"
            visible: tile.hasSwitch
            checked: tile.checkedValue
            // The switch shows the stored value: a toggle asks, the value comes back.
            onToggled: {
                const wanted = checked
                checked = Qt.binding(() => tile.checkedValue)
                tile.switched(wanted)
            }
        }
    }
}
