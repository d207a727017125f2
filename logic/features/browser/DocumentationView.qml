import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// A documentation page of the product's web site inside the program: over the whole window, a bar
// with a close control and the page's title, the web view below, a thin bar while it loads.
// Where the web engine cannot be loaded, the page opens in the system's browser instead
// (`unavailable`) and the view closes.
Popup {
    id: view

    property url url
    signal unavailable()

    objectName: "documentationView"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: KestraneTheme.background }

    contentItem: ColumnLayout {
        spacing: 0
        ToolBar {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Material.background: KestraneTheme.surface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 16
                ToolButton {
                    objectName: "documentationClose"
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    text: "\ue5cd" // close
                    Accessible.name: S.button_close
                    onClicked: view.close()
                }
                Label {
                    Layout.fillWidth: true
                    text: web.item && web.item.title ? web.item.title : view.url.toString()
                    font.pixelSize: 18
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
            }
        }
        ProgressBar {
            Layout.fillWidth: true
            Layout.preferredHeight: 4
            indeterminate: true
            opacity: web.item && web.item.loading ? 1 : 0
        }
        Loader {
            id: web
            objectName: "documentationWebLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: view.visible
            source: "DocumentationWebView.qml"
            onLoaded: item.url = view.url
            onStatusChanged: {
                if (status === Loader.Error) {
                    view.unavailable()
                    view.close()
                }
            }
        }
    }
}
