import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// The notice for a browser that the web build does not support: the product panel on the left
// (21 parts of the width), the notice with the store badges on the right (13 parts).
Page {
    id: page

    objectName: "safariNotSupported"
    background: Rectangle { color: KestraneTheme.background }

    LoginWithProductInfo {
        id: productPanel
        objectName: "productPanel"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width * 21 / 34
    }

    Item {
        anchors.left: productPanel.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        ColumnLayout {
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 24

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: page.height / 5
                Layout.preferredWidth: page.height / 5
                source: "qrc:/assets/icon.png"
                sourceSize.height: 400
                fillMode: Image.PreserveAspectFit
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pointSize: 28
                text: S.web_safari_not_supportet
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pointSize: 18
                text: S.web_use_other_browser_or_download_app
            }
            Flow {
                id: badges
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(parent.width, macBadge.width + phoneBadge.width
                                                + androidBadge.width + 2 * spacing)
                Layout.preferredHeight: childrenRect.height
                spacing: 12

                StoreBadge {
                    id: macBadge
                    objectName: "macAppStoreBadge"
                    source: "qrc:/assets/mac_appstore.png"
                    target: StoreLinks.macAppStore
                }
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
}
