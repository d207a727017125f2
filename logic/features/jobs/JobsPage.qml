import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The current project's jobs under day headers, with this machine's upload line first, and the
// way back home.
Page {
    id: page

    property Screens screens: AppRoot.screens
    // "var": the compiled binding takes the call's result as a script value on this Qt.
    property var model: screens.jobsPage(page)

    objectName: "jobsPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    header: ToolBar {
        Material.background: KestraneTheme.surface
        ToolButton {
            objectName: "jobsBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue5c4"
            onClicked: page.model.close()
        }
        Label {
            anchors.centerIn: parent
            text: page.model.title
            font.pixelSize: 20
            font.weight: Font.Medium
        }
        ToolButton {
            objectName: "jobsReadToggle"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: page.model.loaded
            font.family: "Material Icons"
            font.pixelSize: 24
            text: page.model.showRead ? "\ue8f4" : "\ue8f5"
            ToolTip.visible: hovered
            ToolTip.text: page.model.readToggleTooltip
            onClicked: page.model.toggleShowRead()
        }
    }

    ProgressBar {
        objectName: "jobsProgress"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        indeterminate: true
        visible: !page.model.loaded
    }

    AdaptivePadding {
        anchors.fill: parent
        visible: page.model.loaded

        SideHeaderListView {
            objectName: "jobsList"
            anchors.fill: parent
            model: page.model
            headerModel: page.model
        }
    }
}
