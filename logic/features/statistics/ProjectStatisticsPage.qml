import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// How much of the current project's footage has been watched: four totals and the viewing hours
// per day and per user.
Page {
    id: page

    property Screens screens: AppRoot.screens
    // "var": the compiled binding takes the call's result as a script value on this Qt.
    property var model: screens.statisticsPage(page)

    objectName: "projectStatisticsPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    header: ToolBar {
        Material.background: KestraneTheme.surface
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "statisticsBack"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5c4"
                onClicked: page.model.close()
            }
            Label {
                Layout.fillWidth: true
                text: "Project statistics"
                font.pixelSize: 20
                font.weight: Font.Medium
            }
            ToolButton {
                objectName: "statisticsRefresh"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5d5"
                onClicked: page.model.refresh()
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

        Column {
            id: content
            width: parent.width
            spacing: 24

            Item {
                width: parent.width
                height: 4
                ProgressBar {
                    objectName: "statisticsProgress"
                    width: parent.width
                    indeterminate: true
                    visible: page.model.adminView && page.model.errorText === ""
                             && (page.model.busy || page.model.dailyBars.length === 0)
                }
            }

            Label {
                objectName: "statisticsError"
                x: 24
                width: parent.width - 48
                visible: page.model.errorText !== ""
                text: page.model.errorText
                color: KestraneTheme.error
                wrapMode: Text.Wrap
            }

            Flow {
                objectName: "statisticsTotals"
                x: 24
                width: parent.width - 48
                spacing: 16
                visible: page.model.adminView
                TotalStat { title: "Total Clips Viewed"; value: page.model.totalViewed }
                TotalStat { title: "Total Clip Duration"; value: page.model.totalDuration }
                TotalStat { title: "Total Online"; value: page.model.totalOnline }
                TotalStat { title: "Total Original"; value: page.model.totalOriginal }
            }

            HoursBarChart {
                x: 24
                width: parent.width - 48
                visible: page.model.adminView
                title: "Clip Views"
                bars: page.model.dailyBars
            }

            HoursBarChart {
                x: 24
                width: parent.width - 48
                visible: page.model.adminView
                title: "Views Per User"
                bars: page.model.userBars
            }
        }
    }
}
