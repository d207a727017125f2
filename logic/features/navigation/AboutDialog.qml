import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The about dialog of the drawer: icon, name, version and build, legal line, and the licences of
// the open-source parts.
Dialog {
    id: dialog

    property NavigationDrawerModel model

    objectName: "aboutDialog"
    // A popup takes its style from the window, not from the page: the application's dark one.
    Material.theme: Material.Dark
    Material.primary: KestraneTheme.primary
    Material.accent: KestraneTheme.accent
    Material.foreground: KestraneTheme.onSurface
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 420)
    height: Math.min(parent ? parent.height - 48 : 520, pages.currentIndex === 0 ? 300 : 520)
    modal: true
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
    padding: 24

    onClosed: pages.currentIndex = 0

    contentItem: StackLayout {
        id: pages

        ColumnLayout {
            spacing: 16
            RowLayout {
                spacing: 24
                Layout.fillWidth: true
                Image {
                    Layout.preferredWidth: 64
                    Layout.preferredHeight: 64
                    source: "qrc:/assets/icon.png"
                    sourceSize.width: 128
                    fillMode: Image.PreserveAspectFit
                }
                ColumnLayout {
                    spacing: 4
                    Layout.fillWidth: true
                    Label {
                        objectName: "aboutName"
                        text: dialog.model ? dialog.model.applicationName : ""
                        font.pixelSize: 22
                    }
                    Label {
                        objectName: "aboutVersion"
                        text: dialog.model ? dialog.model.version + " (" + dialog.model.buildNumber
                                             + ")" : ""
                        opacity: 0.8
                    }
                    Label {
                        objectName: "aboutLegalese"
                        Layout.topMargin: 12
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: dialog.model ? dialog.model.applicationLegalese : ""
                        font.pixelSize: 12
                        opacity: 0.7
                    }
                }
            }
            Item { Layout.fillHeight: true }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "aboutLicences"
                    flat: true
                    text: MaterialLocalizations.viewLicensesButtonLabel.toUpperCase()
                    onClicked: pages.currentIndex = 1
                }
                Button {
                    objectName: "aboutClose"
                    flat: true
                    text: S.button_close.toUpperCase()
                    onClicked: dialog.close()
                }
            }
        }

        ColumnLayout {
            spacing: 8
            Label {
                objectName: "licencesTitle"
                text: MaterialLocalizations.licensesPageTitle
                font.pixelSize: 20
            }
            Label {
                text: dialog.model ? dialog.model.applicationName + " " + dialog.model.version
                                     + " · " + dialog.model.toolkitVersion : ""
                opacity: 0.7
            }
            ListView {
                objectName: "licenceList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: dialog.model ? dialog.model.licences : []
                delegate: ItemDelegate {
                    required property var modelData
                    width: ListView.view.width
                    onClicked: Qt.openUrlExternally(modelData.url)
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label { text: modelData.name; font.pixelSize: 15 }
                        Label { text: modelData.licence; font.pixelSize: 12; opacity: 0.7 }
                    }
                }
            }
            Button {
                objectName: "licencesBack"
                Layout.alignment: Qt.AlignRight
                flat: true
                text: MaterialLocalizations.backButtonTooltip.toUpperCase()
                onClicked: pages.currentIndex = 0
            }
        }
    }
}
