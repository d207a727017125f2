import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The daily reports of the current project: one expandable entry per shooting day, latest first,
// the first one open.
Page {
    id: page

    property Screens screens: AppRoot.screens
    // "var": the compiled binding takes the call's result as a script value on this Qt.
    property var model: screens.reportsPage(page)
    readonly property var listPadding: LayoutMetrics.getAdaptivePadding(page.width)

    objectName: "reportsPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    header: ToolBar {
        Material.background: KestraneTheme.surface
        ToolButton {
            objectName: "reportsBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue5c4"
            onClicked: page.model.close()
        }
        Label {
            anchors.centerIn: parent
            text: S.pageReports
            font.pixelSize: 20
            font.weight: Font.Medium
        }
    }

    ProgressBar {
        objectName: "reportsProgress"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        indeterminate: true
        visible: page.model.loading
    }

    ListView {
        id: list
        objectName: "reportsList"
        anchors.fill: parent
        anchors.leftMargin: page.listPadding.left
        anchors.rightMargin: page.listPadding.right
        anchors.topMargin: page.listPadding.top
        anchors.bottomMargin: page.listPadding.bottom
        visible: !page.model.loading
        clip: true
        model: page.model
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}
        delegate: ReportWidget {
            required property int index
            width: list.width
            adminView: page.model.adminView
            initiallyExpanded: index === 0
            onMissingClipsRequested: function (reel) {
                missingDialog.showNames(page.model.missingClips(index, reel))
            }
        }
    }

    // The clips of a reel that still wait for their proxy video.
    Dialog {
        id: missingDialog
        property var names: []

        function showNames(clipNames) {
            names = clipNames
            open()
        }

        objectName: "missingClipsDialog"
        anchors.centerIn: parent
        modal: true
        title: S.clipsToBeUploaded(names.length)
        standardButtons: Dialog.NoButton
        background: Rectangle {
            color: KestraneTheme.surface
            radius: 4
        }
        header: Label {
            objectName: "missingClipsTitle"
            text: missingDialog.title
            font.pixelSize: 20
            padding: 24
            bottomPadding: 0
        }
        contentItem: Item {
            implicitWidth: 300
            implicitHeight: 150
            ListView {
                objectName: "missingClipsList"
                anchors.fill: parent
                anchors.margins: 12
                clip: true
                model: missingDialog.names
                delegate: Label {
                    required property string modelData
                    text: modelData
                }
                ScrollIndicator.vertical: ScrollIndicator {}
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "missingClipsOk"
                text: S.button_ok_material
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }
}
