import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// A step's header in the horizontal stepper: its marker ("editing", "complete" or "disabled")
// and its title; a tap is offered unless the marker is disabled.
Item {
    id: header

    property int number: 1
    property string title
    property bool active: false
    property string marker: "editing"

    signal tapped()

    implicitWidth: row.implicitWidth
    implicitHeight: 48

    RowLayout {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Rectangle {
            objectName: "stepMarker"
            width: 24
            height: 24
            radius: 12
            color: header.marker === "disabled" ? "#5f5f5f"
                 : (header.active || header.marker === "complete" ? KestraneTheme.accent : "#9e9e9e")
            Label {
                anchors.centerIn: parent
                font.family: "Material Icons"
                font.pixelSize: 14
                color: KestraneTheme.onPrimary
                text: header.marker === "editing" ? "\ue3c9"
                    : (header.marker === "complete" ? "\ue5ca" : "")
            }
            Label {
                anchors.centerIn: parent
                visible: header.marker === "disabled"
                text: header.number
                font.pixelSize: 12
                color: "#bdbdbd"
            }
        }
        Label {
            text: header.title
            font.pixelSize: 14
            font.weight: header.active ? Font.Medium : Font.Normal
            opacity: header.marker === "disabled" ? 0.4 : (header.active ? 1.0 : 0.7)
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: header.marker !== "disabled"
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: header.tapped()
    }
}
