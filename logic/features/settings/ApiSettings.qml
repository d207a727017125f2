import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The API tokens of the project shown: the live list, "+" for a new token, a bin button per
// token; the token's text is selectable with a menu that copies or selects it all.
Item {
    id: api
    required property Screens screens
    property QtObject model: screens.apiSettings(api)

    objectName: "apiSettings"
    implicitHeight: 400

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 8
        contentWidth: width
        contentHeight: column.implicitHeight + 88
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: column
            width: Math.min(scroller.width, 800)
            spacing: 0

            Label {
                objectName: "apiIntro"
                Layout.fillWidth: true
                text: S.api_intro_text
                wrapMode: Text.Wrap
            }
            Item { implicitHeight: 24 }
            Repeater {
                model: api.model
                delegate: Pane {
                    id: card
                    required property int index
                    required property string token
                    objectName: "apiToken"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    Material.elevation: 1
                    Material.background: KestraneTheme.surface
                    padding: 8
                    RowLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 8
                        Label { font.family: "Material Icons"; font.pixelSize: 20; text: "\ue8f4" }
                        Label { font.family: "Material Icons"; font.pixelSize: 20; text: "\ue3c9" }
                        TextEdit {
                            id: tokenText
                            objectName: "apiTokenText"
                            Layout.fillWidth: true
                            text: card.token
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.WrapAnywhere
                            color: Material.foreground
                            selectionColor: KestraneTheme.primary
                            font.family: "monospace"
                            font.pixelSize: 13
                            MouseArea {
                                anchors.fill: parent
                                acceptedButtons: Qt.RightButton
                                onClicked: (mouse) => selectionMenu.popup()
                            }
                            Menu {
                                id: selectionMenu
                                MenuItem {
                                    objectName: "apiTokenCopy"
                                    text: "Copy"
                                    onTriggered: {
                                        if (tokenText.selectedText === "")
                                            tokenText.selectAll()
                                        tokenText.copy()
                                    }
                                }
                                MenuItem {
                                    objectName: "apiTokenSelectAll"
                                    text: "Select all"
                                    onTriggered: tokenText.selectAll()
                                }
                            }
                        }
                        ToolButton {
                            objectName: "apiTokenDelete"
                            font.family: "Material Icons"
                            font.pixelSize: 22
                            text: "\ue872"
                            onClicked: api.model.remove(card.index)
                        }
                    }
                }
            }
            Item { implicitHeight: 8 }
            Label {
                objectName: "apiContact"
                Layout.fillWidth: true
                text: S.api_contact_text
                wrapMode: Text.Wrap
                opacity: 0.8
            }
        }
    }

    RoundButton {
        objectName: "addApiToken"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        Material.background: KestraneTheme.accent
        font.family: "Material Icons"
        font.pixelSize: 24
        text: "\ue145"
        onClicked: api.model.create()
    }
}
