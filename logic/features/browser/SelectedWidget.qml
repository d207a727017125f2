import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The check mark of a selected clip card, for its bottom-right corner.
Rectangle {
    objectName: "selectedWidget"
    color: Material.dialogColor
    implicitWidth: check.implicitWidth + 12
    implicitHeight: check.implicitHeight + 12
    width: implicitWidth
    height: implicitHeight

    Label {
        id: check
        anchors.centerIn: parent
        text: "\ue5ca"
        font.family: "Material Icons"
        font.pixelSize: 12
    }
}
