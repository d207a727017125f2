import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// The notice for phones in the web build: download the phone application.
Page {
    id: page

    objectName: "useApp"
    background: Rectangle { color: KestraneTheme.background }

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 24

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: page.height / 3
            Layout.preferredWidth: page.height / 3
            source: "qrc:/assets/icon.png"
            sourceSize.height: 400
            fillMode: Image.PreserveAspectFit
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pointSize: 18
            text: S.web_please_download_app
        }
        Flow {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(parent.width, phoneBadge.width + androidBadge.width + spacing)
            Layout.preferredHeight: childrenRect.height
            spacing: 12

            StoreBadge {
                id: phoneBadge
                objectName: "appStoreBadge"
                source: "qrc:/assets/appstore.png"
                target: StoreLinks.appStore
            }
            StoreBadge {
                id: androidBadge
                objectName: "playStoreBadge"
                source: "qrc:/assets/playstore.png"
                target: StoreLinks.playStore
            }
        }
    }
}
