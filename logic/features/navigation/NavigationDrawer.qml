import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The side drawer of the clip-review home page: the header, the entries that the user's
// permissions in the current project allow, the about entry and sign-out.
Drawer {
    id: drawer

    // Handed on by the page that holds the drawer.
    required property Screens screens
    property NavigationDrawerModel model: screens.navigationDrawer(drawer)

    objectName: "navigationDrawer"
    // A popup takes its style from the window, not from the page: the application's dark one.
    Material.theme: Material.Dark
    Material.primary: KestraneTheme.primary
    Material.accent: KestraneTheme.accent
    Material.foreground: KestraneTheme.onSurface
    width: 304
    padding: 0

    background: Rectangle {
        color: "#1e1e1e"
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: "#2c2c2c"
        }
    }

    // The page behind is dimmed with black, as the dialogs' barrier is.
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }

    Connections {
        target: drawer.model
        function onCloseRequested() { drawer.close() }
        function onAboutRequested() { aboutDialog.open() }
    }

    contentItem: ColumnLayout {
        spacing: 0

        NavigationDrawerHeader {
            Layout.fillWidth: true
            userName: drawer.model.userName
        }

        ListView {
            id: entryList
            objectName: "drawerEntries"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: drawer.model.entries
            ScrollIndicator.vertical: ScrollIndicator {}

            delegate: ItemDelegate {
                required property var modelData

                objectName: "drawerEntry:" + modelData.key
                width: ListView.view.width
                height: 48
                text: modelData.title
                Accessible.name: modelData.title
                onClicked: drawer.model.activate(modelData.key)

                contentItem: RowLayout {
                    spacing: 32
                    Label {
                        font.family: "Material Icons"
                        font.pixelSize: 24
                        text: modelData.icon
                        opacity: 0.75
                    }
                    Label {
                        Layout.fillWidth: true
                        text: modelData.title
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    AboutDialog {
        id: aboutDialog
        parent: Overlay.overlay
        model: drawer.model
    }
}
