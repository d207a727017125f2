import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// What this machine uploads, which machines of the project receive its proxies (with their
// switches, for administrators) and how far this machine has received each shooting day.
Page {
    id: page

    property Screens screens: AppRoot.screens
    // "var": the compiled binding takes the call's result as a script value on this Qt.
    property var model: screens.transfersPage(page)

    objectName: "transfersPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    header: ToolBar {
        Material.background: KestraneTheme.surface
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "transfersBack"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5c4"
                onClicked: page.model.close()
            }
            Label {
                Layout.fillWidth: true
                text: "Transfers"
                font.pixelSize: 20
                font.weight: Font.Medium
            }
        }
    }

    ProgressBar {
        objectName: "transfersProgress"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        indeterminate: true
        visible: page.model.phase === TransfersPageModel.Loading
    }

    Flickable {
        id: scroller
        objectName: "transfersContent"
        anchors.fill: parent
        visible: page.model.phase === TransfersPageModel.Loaded
        contentHeight: column.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

        Column {
            id: column
            x: 16
            y: 8
            width: scroller.width - 32
            spacing: 8

            UploadStats {
                width: column.width
                text: page.model.uploadStats
            }

            Column {
                objectName: "transfersMachines"
                width: column.width
                spacing: 8
                visible: page.model.admin

                Label {
                    text: "Machines"
                    font.pixelSize: 20
                    font.weight: Font.Medium
                    topPadding: 8
                }
                Label {
                    objectName: "transfersNoMachines"
                    visible: page.model.machines.count === 0
                    width: Math.min(500, column.width)
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "No machines enabled.\n\nPlease give transfer permission to the user(s) "
                        + "and ask them to download the macOS app from our docs. The AppStore "
                        + "version does not contain the transfer functionality."
                }
                MachineList {
                    width: column.width
                    model: page.model.machines
                    columns: page.model.machineColumnsFor(column.width)
                    onSwitched: (row, enabled) => page.model.setMachineEnabled(row, enabled)
                }
            }

            Label {
                text: "Shooting Days"
                font.pixelSize: 20
                font.weight: Font.Medium
                topPadding: 8
            }
            OverviewGrid {
                width: column.width
                model: page.model.overviews
                columns: page.model.overviewColumnsFor(column.width)
                aspectRatio: page.model.aspectRatio
            }
        }
    }
}
