import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// Stands in for the login page's product panel until the accounts feature brings it: the
// background picture with the product logo.
Item {
    id: panel

    objectName: "productPanel"

    Image {
        anchors.fill: parent
        source: "qrc:/assets/login/background.jpg"
        fillMode: Image.PreserveAspectCrop
    }

    Image {
        anchors.centerIn: parent
        width: Math.min(parent.width * 0.6, 480)
        source: "qrc:/assets/login/kestrane_logo.png"
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
