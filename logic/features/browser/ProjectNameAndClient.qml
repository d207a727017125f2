import QtQuick
import QtQuick.Layouts
import Kestrane

// The title of the browser's bars: the current project's name over its client, each shrunk to fit
// one line (down to a font size of 6); "KESTRANE" when both are empty. A click goes to the
// projects page.
Item {
    id: title

    required property HomePageModel model
    readonly property bool hasName: model.projectName !== ""
    readonly property bool hasClient: model.projectClient !== ""

    objectName: "projectNameAndClient"
    implicitHeight: 56
    implicitWidth: Math.max(nameLabel.implicitWidth, clientLabel.implicitWidth)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Text {
            id: nameLabel
            objectName: "homeTitle"
            Layout.fillWidth: true
            Layout.preferredHeight: title.hasClient ? title.height * 2 / 3 : title.height
            visible: title.hasName || !title.hasClient
            text: title.hasName ? title.model.projectName : "KESTRANE"
            color: KestraneTheme.onSurface
            font.pixelSize: 22
            fontSizeMode: Text.Fit
            minimumPixelSize: 6
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: title.hasClient ? Text.AlignBottom : Text.AlignVCenter
        }
        Text {
            id: clientLabel
            objectName: "homeClient"
            Layout.fillWidth: true
            Layout.preferredHeight: title.hasName ? title.height / 3 : title.height
            visible: title.hasClient
            text: title.model.projectClient
            color: KestraneTheme.onSurface
            opacity: 0.8
            font.pixelSize: 14
            fontSizeMode: Text.Fit
            minimumPixelSize: 6
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: title.hasName ? Text.AlignTop : Text.AlignVCenter
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: title.model.openProjects()
    }
}
