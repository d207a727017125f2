import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// The title of a shooting day in the small body text, with a check mark after it when the day is
// complete.
Rectangle {
    id: label

    property string text
    property bool checked: false

    objectName: "transferLabel"
    implicitHeight: row.implicitHeight + 8
    color: Qt.rgba(0, 0, 0, 0.45)
    radius: 8

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 4
        anchors.leftMargin: 8
        spacing: 4
        Label {
            objectName: "transferLabelTitle"
            text: label.text
            font.pixelSize: 12
            elide: Text.ElideRight
            Layout.fillWidth: !label.checked
        }
        Label {
            objectName: "transferLabelCheck"
            visible: label.checked
            font.family: "Material Icons"
            font.pixelSize: 12
            text: "\ue5ca" // check
            Layout.fillWidth: true
        }
    }
}
