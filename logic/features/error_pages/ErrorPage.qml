import QtQuick
import QtQuick.Controls
import Kestrane

// Shown for a location that matches no route: the router's text, centred.
Page {
    id: page
    property string errorText
    objectName: "errorPage"
    background: Rectangle { color: KestraneTheme.background }
    topPadding: AppRoot.topPadding

    Label {
        objectName: "errorText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        text: page.errorText
    }
}
