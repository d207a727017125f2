import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// A titled section that opens and closes by a tap on its title; toggled(open) reports a tap.
ColumnLayout {
    id: section

    property string title
    property bool open: false
    default property alias content: body.data

    signal toggled(bool open)

    spacing: 0

    ItemDelegate {
        objectName: section.objectName + "Header"
        Layout.fillWidth: true
        text: section.title
        onClicked: section.toggled(!section.open)
        Label {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 24
            text: section.open ? "\ue5ce" : "\ue5cf" // expand less / more
        }
    }

    Item {
        id: body
        Layout.fillWidth: true
        visible: section.open
        implicitHeight: visible ? childrenRect.height : 0
    }
}
