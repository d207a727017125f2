import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The backup state of every project of the user and the company that the backup agent reports
// on: one collapsible entry per project in a translucent panel at the top centre, 500 logical
// pixels wide in wide windows.
Page {
    id: page

    property Screens screens: AppRoot.screens
    // "var": the compiled binding takes the call's result as a script value on this Qt.
    property var model: screens.vellixDashboardPage(page)

    objectName: "vellixDashboardPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    header: ToolBar {
        Material.background: KestraneTheme.surface
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "vellixBack"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5c4"
                onClicked: page.model.close()
            }
            Label {
                Layout.fillWidth: true
                text: "VELLIX Dashboard"
                font.pixelSize: 20
                font.weight: Font.Medium
            }
        }
    }

    ProgressBar {
        objectName: "vellixProgress"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        indeterminate: true
        visible: page.model.loading
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: !page.model.loading
        contentHeight: panel.height + 128
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

        Rectangle {
            id: panel
            objectName: "vellixPanel"
            readonly property real side: Math.max(12, (page.width - 500) / 2)
            x: side
            y: 64
            width: page.width - 2 * side
            height: list.height
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.06)

            Column {
                id: list
                objectName: "vellixProjects"
                width: parent.width
                Repeater {
                    model: page.model
                    delegate: ProjectDashboardWidget {
                        required property int index
                        width: list.width
                        onOpenMissingFiles: page.model.openMissingFiles(index)
                    }
                }
            }
        }
    }
}
