import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// A notice at the bottom of the window; it outlives the page that showed it and removes itself
// once its time is up.
Popup {
    id: notice

    property alias text: label.text
    property int duration: 4000

    objectName: "windowNotice"
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 16 : 0
    width: parent ? Math.min(parent.width - 32, 640) : 400
    closePolicy: Popup.NoAutoClose
    modal: false
    focus: false
    padding: 14
    Material.theme: Material.Light

    background: Rectangle {
        radius: 4
        color: "#323232"
    }

    contentItem: Label {
        id: label
        color: "white"
        wrapMode: Text.WordWrap
    }

    Timer {
        interval: notice.duration
        running: notice.opened
        onTriggered: notice.close()
    }

    onClosed: notice.destroy()
}
