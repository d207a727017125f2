import QtQuick
import QtQuick.Controls
import Kestrane

// The launch page: the application icon, centred. The icon is the element that the login page's
// logo ("logo") continues from.
Page {
    id: page

    objectName: "splashScreen"
    // The router's first page, over the window's own background (the theme's): nothing lies
    // under it to cover. The pages that come over it bring their own backgrounds.
    background: null

    Image {
        objectName: "logo"
        anchors.centerIn: parent
        height: 200
        width: 200
        source: "qrc:/assets/icon.png"
        sourceSize.height: 400
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
