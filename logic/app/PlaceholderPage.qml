import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// Stands in for a page whose feature has not arrived yet.
Page {
    id: page
    property string details

    objectName: "placeholder:" + title
    background: Rectangle { color: KestraneTheme.background }
    topPadding: AppRoot.topPadding

    Column {
        anchors.centerIn: parent
        spacing: 12

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.title
            font.pixelSize: 28
            color: KestraneTheme.primary
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: page.details !== "" && page.details !== "{}"
            text: page.details
            opacity: 0.7
        }
    }
}
