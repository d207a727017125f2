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
        // A long name (a file at the top of the tree is a day of its own) wraps onto a second
        // line and is cut short there; it never reaches into the next card.
        Label {
            objectName: "transferLabelTitle"
            text: label.text
            font.pixelSize: 12
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.maximumWidth: row.width - (check.visible ? check.implicitWidth + row.spacing : 0)
        }
        Label {
            id: check
            objectName: "transferLabelCheck"
            visible: label.checked
            font.family: "Material Icons"
            font.pixelSize: 12
            text: "\ue5ca" // check
        }
        Item { Layout.fillWidth: true }
    }
}
