import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The help page: the online documentation in the program's web view and the support request,
// which is sent with the tail of the current log. Its notices go to the application's messenger
// (RootNotices).
Page {
    id: page

    // The models of this page and its parts (tests hand in their own).
    property Screens screens: AppRoot.screens
    property HelpPageModel model: screens.helpPage(page)

    objectName: "helpPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    header: ToolBar {
        Material.background: KestraneTheme.surface
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "helpBack"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5c4"
                onClicked: page.model.close()
            }
            Label {
                Layout.fillWidth: true
                text: "Help"
                font.pixelSize: 20
                font.weight: Font.Medium
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: column
            width: Math.min(scroller.width - 32, 500)
            x: (scroller.width - width) / 2
            y: 24
            spacing: 16

            Label {
                Layout.alignment: Qt.AlignHCenter
                font.family: "Material Icons"
                font.pixelSize: 150
                text: "\uf1c0"
                color: KestraneTheme.primary
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Most questions will hopefully be answered by our docs:"
            }
            OutlinedButton {
                objectName: "openDocumentation"
                Layout.alignment: Qt.AlignHCenter
                iconGlyph: "\uea19"
                text: "Open documentation"
                onClicked: documentation.open()
            }
            Label {
                Layout.topMargin: 16
                text: "If not, .."
            }
            Item {
                id: requestBox
                Layout.fillWidth: true
                readonly property real lineHeight: request.font.pixelSize * 1.4
                implicitHeight: Math.max(3 * lineHeight,
                                         Math.min(request.contentHeight, 20 * lineHeight)) + 28

                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 8
                    color: "transparent"
                    radius: 4
                    border.width: request.activeFocus ? 2 : 1
                    border.color: request.activeFocus ? KestraneTheme.primary : "#8a8a8a"
                }
                Rectangle {
                    x: 8
                    width: fieldLabel.implicitWidth + 8
                    height: fieldLabel.implicitHeight
                    color: KestraneTheme.background
                    Label {
                        id: fieldLabel
                        x: 4
                        text: ".. please ask a human"
                        font.pixelSize: 12
                        color: request.activeFocus ? KestraneTheme.primary : "#bdbdbd"
                    }
                }
                ScrollView {
                    anchors.fill: parent
                    anchors.topMargin: 16
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.bottomMargin: 8
                    TextArea {
                        id: request
                        objectName: "supportRequest"
                        wrapMode: TextEdit.Wrap
                        background: null
                        padding: 0
                    }
                }
            }
            Label {
                Layout.alignment: Qt.AlignRight
                opacity: 0.5
                text: "*Log files will automatically be attached"
            }
            OutlinedButton {
                id: sendButton
                objectName: "sendSupportRequest"
                Layout.alignment: Qt.AlignRight
                text: "SEND"
                busy: page.model.sending
                onClicked: page.model.send(request.text)
            }
        }
    }

    DocumentationView {
        id: documentation
        url: page.model.documentationUrl
        onUnavailable: page.model.openDocumentation()
    }
}
