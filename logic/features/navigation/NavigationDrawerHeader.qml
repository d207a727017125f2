import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The drawer's header: the background picture, the product logo and the signed-in user's name,
// spread evenly over the height.
Item {
    id: header

    property string userName

    objectName: "navigationDrawerHeader"
    implicitHeight: 176

    Image {
        anchors.fill: parent
        source: "qrc:/assets/drawer_bg.png"
        fillMode: Image.PreserveAspectCrop
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 0

        Item { Layout.fillHeight: true }
        Image {
            objectName: "drawerLogo"
            Layout.preferredHeight: 32
            Layout.preferredWidth: sourceSize.height > 0
                                   ? 32 * sourceSize.width / sourceSize.height : 0
            source: "qrc:/assets/logo.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
        Item { Layout.fillHeight: true }
        Label {
            objectName: "drawerUserName"
            Layout.fillWidth: true
            text: header.userName
            font.pixelSize: 16
            color: "white"
            elide: Text.ElideRight
        }
        Item { Layout.fillHeight: true }
    }
}
