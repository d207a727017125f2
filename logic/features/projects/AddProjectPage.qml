import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The project creation, a full-screen dialog over the projects page: how the metadata will arrive
// (a Silverstack link, or ALE files, for which an empty project is made here), then the
// confirmation once the new project is the current one.
Page {
    id: page

    // The models of this page and its parts (tests hand in their own).
    property Screens screens: AppRoot.screens
    property AddProjectPageModel model: screens.addProjectPage(page)
    readonly property bool ale: model.metadataType === "ale"

    objectName: "addProjectPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    header: ToolBar {
        Material.background: KestraneTheme.surface
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "addProjectClose"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5cd"
                onClicked: page.model.close()
            }
            Label {
                Layout.fillWidth: true
                text: "Add project"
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

        ColumnLayout {
            id: column
            width: Math.min(scroller.width - 2 * Math.min(scroller.width / 70, 24), 900)
            x: (scroller.width - width) / 2
            y: 24
            spacing: 0

            // The stepper's headers.
            RowLayout {
                objectName: "stepper"
                Layout.fillWidth: true
                spacing: 12

                StepHeader {
                    objectName: "detailsStep"
                    number: 1
                    title: "Project details"
                    active: page.model.step === 0
                    marker: page.model.step === 0 ? "editing" : "complete"
                    onTapped: page.model.selectStep(0)
                }
                Rectangle {
                    Layout.fillWidth: true
                    height: 1
                    color: Material.foreground
                    opacity: 0.3
                }
                StepHeader {
                    objectName: "confirmationStep"
                    number: 2
                    title: "Confirmation"
                    active: page.model.step === 1
                    marker: page.model.confirmationReached ? "complete" : "disabled"
                    onTapped: page.model.selectStep(1)
                }
            }

            // Details.
            ColumnLayout {
                objectName: "detailsContent"
                visible: page.model.step === 0
                Layout.fillWidth: true
                // Without a child that fills, a layout is no wider than its contents.
                Layout.maximumWidth: Number.POSITIVE_INFINITY
                Layout.topMargin: 24
                spacing: 0

                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "How will you provide the metadata?"
                    font.pixelSize: 16
                    font.weight: Font.Medium
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 18
                    spacing: 18
                    ChoiceTile {
                        objectName: "silverstackTile"
                        Layout.fillHeight: true
                        label: "Silverstack Link"
                        line: "All metadata is synced instantly"
                        chosen: !page.ale
                        onTapped: page.model.chooseMetadataType("silverstack")
                    }
                    ChoiceTile {
                        objectName: "aleTile"
                        Layout.fillHeight: true
                        label: "ALE"
                        line: "I will upload ALEs by adding them to the watchfolder"
                        chosen: page.ale
                        onTapped: page.model.chooseMetadataType("ale")
                    }
                }

                ColumnLayout {
                    objectName: "silverstackPart"
                    visible: !page.ale
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 36
                    spacing: 18
                    Label {
                        Layout.maximumWidth: 500
                        Layout.preferredWidth: 500
                        wrapMode: Text.Wrap
                        font.pixelSize: 14
                        text: "Keep the desktop application running on the Mac with Silverstack: "
                            + "as soon as you create a Silverstack project there, its cloud "
                            + "project is created automatically and its metadata follow."
                    }
                    OutlinedButton {
                        objectName: "openDocumentation"
                        iconGlyph: "\uea19"
                        text: "Open documentation"
                        onClicked: page.model.openDocumentation()
                    }
                }

                // A new Loader each time ALE is chosen, so the fields start empty again.
                Loader {
                    id: aleForm
                    objectName: "aleForm"
                    active: page.ale
                    visible: active
                    Layout.fillWidth: true
                    Layout.topMargin: 36
                    sourceComponent: RowLayout {
                        property alias name: nameField.text
                        property alias client: clientField.text
                        property bool valid: page.model.nameError(nameField.text) === ""
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 4
                            TextField {
                                id: nameField
                                objectName: "projectNameField"
                                Layout.fillWidth: true
                                placeholderText: "Project name"
                                property bool touched: false
                                onTextEdited: touched = true
                            }
                            Label {
                                objectName: "projectNameError"
                                visible: nameField.touched && page.model.nameError(nameField.text) !== ""
                                text: page.model.nameError(nameField.text)
                                color: KestraneTheme.error
                                font.pixelSize: 12
                            }
                        }
                        TextField {
                            id: clientField
                            objectName: "projectClientField"
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            placeholderText: "Client or Production company"
                        }
                        function touch() { nameField.touched = true }
                    }
                }

                Label {
                    objectName: "createError"
                    visible: page.model.error !== ""
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    wrapMode: Text.Wrap
                    color: KestraneTheme.error
                    text: page.model.error
                }
            }

            // Confirmation.
            Label {
                objectName: "confirmationContent"
                visible: page.model.step === 1
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 48
                text: "Your project has been created. Thank you!"
                font.pixelSize: 16
            }

            // The controls under the steps.
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 32
                spacing: 12

                OutlinedButton {
                    objectName: "silverstackOk"
                    visible: !page.ale
                    text: S.button_ok_material
                    onClicked: page.model.close()
                }
                OutlinedButton {
                    objectName: "cancelButton"
                    visible: page.ale && page.model.step === 0
                    text: S.button_cancel_material
                    onClicked: page.model.close()
                }
                OutlinedButton {
                    objectName: "continueButton"
                    visible: page.ale
                    // While busy the ring shows in place of "CONTINUE" (presses are ignored).
                    busy: page.model.busy && page.model.step === 0
                    text: page.model.step === 1 ? "OK" : "CONTINUE"
                    onClicked: {
                        if (page.model.step === 1) {
                            page.model.close()
                            return
                        }
                        if (page.model.busy || !aleForm.item)
                            return
                        aleForm.item.touch()
                        if (!aleForm.item.valid)
                            return
                        page.model.continueWith(aleForm.item.name, aleForm.item.client)
                    }
                }
            }
        }
    }
}
