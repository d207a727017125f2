import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The collapsible entry of one project on the backup dashboard: its status badge, name and the
// age of the last check; expanded, its files and its backup destinations.
Item {
    id: entry

    // The project's row of the dashboard's model.
    required property string name
    required property bool missing
    required property string lastCheck
    required property string summary
    required property string detail
    required property bool linked
    // Maps {"fresh", "type", "contact"}.
    required property var destinations
    property bool expanded: false

    readonly property string checkIcon: "\ue5ca"
    readonly property string warningIcon: "\ue002"
    readonly property color okColour: "#43a047"
    readonly property color warningColour: "#fb8c00"

    signal openMissingFiles()

    objectName: "projectDashboardWidget"
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        ItemDelegate {
            objectName: "projectDashboardHeader"
            Layout.fillWidth: true
            onClicked: entry.expanded = !entry.expanded
            contentItem: RowLayout {
                spacing: 16
                CircleIconButton {
                    objectName: "projectBadge"
                    icon: entry.missing ? entry.warningIcon : entry.checkIcon
                    fill: entry.missing ? entry.warningColour : entry.okColour
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "projectName"
                        Layout.fillWidth: true
                        text: entry.name
                        font.pixelSize: 16
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "projectLastCheck"
                        Layout.fillWidth: true
                        text: entry.lastCheck
                        opacity: 0.7
                        font.pixelSize: 13
                    }
                }
                Label {
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    text: entry.expanded ? "\ue5ce" : "\ue5cf"
                }
            }
        }

        ColumnLayout {
            objectName: "projectDetails"
            visible: entry.expanded
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            spacing: 4

            Label {
                text: "Files"
                font.pixelSize: 14
                font.weight: Font.Medium
                color: KestraneTheme.accent
                Layout.topMargin: 4
            }
            ItemDelegate {
                objectName: "filesRow"
                Layout.fillWidth: true
                onClicked: if (entry.linked) entry.openMissingFiles()
                contentItem: RowLayout {
                    spacing: 16
                    CircleIconButton {
                        icon: entry.missing ? entry.warningIcon : entry.checkIcon
                        fill: entry.missing ? entry.warningColour : entry.okColour
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "filesSummary"
                            Layout.fillWidth: true
                            text: entry.summary
                        }
                        Label {
                            objectName: "filesDetail"
                            Layout.fillWidth: true
                            text: entry.detail
                            opacity: 0.7
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                        }
                    }
                    Label {
                        objectName: "filesChevron"
                        visible: entry.linked
                        font.family: "Material Icons"
                        font.pixelSize: 24
                        text: "\ue5cc"
                    }
                }
            }

            Label {
                text: "Backup types"
                font.pixelSize: 14
                font.weight: Font.Medium
                color: KestraneTheme.accent
                Layout.topMargin: 8
            }
            Repeater {
                model: entry.destinations
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    objectName: "destinationRow" + index
                    Layout.fillWidth: true
                    contentItem: RowLayout {
                        spacing: 16
                        CircleIconButton {
                            objectName: "destinationBadge"
                            icon: modelData.fresh ? entry.checkIcon : entry.warningIcon
                            fill: modelData.fresh ? entry.okColour : entry.warningColour
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: modelData.type
                            }
                            Label {
                                objectName: "destinationContact"
                                Layout.fillWidth: true
                                text: modelData.contact
                                opacity: 0.7
                                font.pixelSize: 13
                            }
                        }
                        Label {
                            font.family: "Material Icons"
                            font.pixelSize: 24
                            text: "\ue5cc"
                        }
                    }
                }
            }
        }
    }
}
