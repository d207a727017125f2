import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// The product information panel: over the login background, the product logo, a carousel of the
// product pictures that moves on by itself, and a sentence about the product with a button that
// opens the product page.
Item {
    id: panel

    // Tests hand in a carousel on their own clock.
    property ProductCarousel carousel: ProductCarousel {}

    objectName: "loginWithProductInfo"

    Image {
        anchors.fill: parent
        source: "qrc:/assets/login/background.jpg"
        fillMode: Image.PreserveAspectCrop
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 64
        spacing: 0

        Item { Layout.fillHeight: true }
        Image {
            objectName: "productLogo"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 64
            Layout.preferredWidth: 64 * sourceSize.width / Math.max(1, sourceSize.height)
            source: "qrc:/assets/login/kestrane_logo.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
        Item { Layout.fillHeight: true }

        // One picture fills the view (16:9); the one in the middle of a move is drawn larger.
        PathView {
            id: pictures
            objectName: "productPictures"
            Layout.fillWidth: true
            Layout.preferredHeight: width * 9 / 16
            Layout.maximumHeight: column.height * 0.6
            clip: true
            model: panel.carousel.images
            pathItemCount: 3
            preferredHighlightBegin: 0.5
            preferredHighlightEnd: 0.5
            highlightRangeMode: PathView.StrictlyEnforceRange
            highlightMoveDuration: 800
            snapMode: PathView.SnapOneItem
            currentIndex: panel.carousel.currentIndex
            onCurrentIndexChanged: panel.carousel.currentIndex = currentIndex
            path: Path {
                startX: -pictures.width
                startY: pictures.height / 2
                PathAttribute { name: "pictureScale"; value: 0.8 }
                PathLine { x: pictures.width / 2; y: pictures.height / 2 }
                PathAttribute { name: "pictureScale"; value: 1.0 }
                PathLine { x: pictures.width * 2; y: pictures.height / 2 }
                PathAttribute { name: "pictureScale"; value: 0.8 }
            }
            delegate: Item {
                id: slot
                required property var modelData
                required property int index
                width: pictures.width
                height: pictures.height
                scale: PathView.pictureScale === undefined ? 1 : PathView.pictureScale
                objectName: "productPicture" + index

                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    color: Qt.rgba(0, 0, 0, 0.35)
                    visible: picture.status !== Image.Ready
                    BusyIndicator {
                        anchors.centerIn: parent
                        running: picture.status === Image.Loading
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: picture.status === Image.Error || picture.status === Image.Null
                        font.family: "Material Icons"
                        font.pixelSize: 48
                        opacity: 0.6
                        text: "\ue3ad"
                    }
                }
                Image {
                    id: picture
                    anchors.fill: parent
                    source: slot.modelData
                    asynchronous: true
                    fillMode: Image.PreserveAspectFit
                    sourceSize.width: 1280
                }
            }
        }
        Item { Layout.fillHeight: true }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 16
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 24
                color: "white"
                text: "KESTRANE is a smart solution for your crew and client to review the daily footage of your movie while it is being made."
            }
            Button {
                objectName: "productMoreInfo"
                Layout.alignment: Qt.AlignHCenter
                highlighted: true
                text: "More info"
                onClicked: ProductInfo.openPage()
            }
        }
        Item { Layout.fillHeight: true }
    }
}
