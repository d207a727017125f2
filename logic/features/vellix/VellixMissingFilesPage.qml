import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The files of one project that do not meet its backup configuration, as the server lists them:
// a grid with a filter row whose rows are ticked by tapping them, the ignore button (after a
// confirmation) and the CSV button (through the save dialog).
Page {
    id: page

    required property string projectId
    property Screens screens: AppRoot.screens
    // The state holder that the page's route made.
    property QtObject pageHolder: null
    // "var": the compiled binding takes the call's result as a script value on this Qt.
    property var model: screens.vellixMissingFilesPage(page, projectId, pageHolder)

    readonly property var columns: model.columns
    readonly property real gridWidth: {
        let w = 0
        for (let i = 0; i < columns.length; ++i)
            w += columns[i].width
        return w
    }
    function columnX(i) {
        let x = 0
        for (let k = 0; k < i; ++k)
            x += columns[k].width
        return x
    }
    // The row tapped last, the anchor of a shift-tap.
    property int anchorRow: -1

    objectName: "vellixMissingFilesPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    header: ToolBar {
        Material.background: KestraneTheme.surface
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "missingFilesBack"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5c4"
                onClicked: page.model.close()
            }
            Label {
                objectName: "missingFilesTitle"
                Layout.fillWidth: true
                text: page.model.title
                font.pixelSize: 20
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
        }
    }

    ProgressBar {
        objectName: "missingFilesProgress"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        indeterminate: true
        visible: page.model.loading
    }

    Label {
        objectName: "missingFilesNoAccess"
        anchors.centerIn: parent
        width: parent.width * 0.8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: text !== ""
        text: page.model.noAccessText
        font.pixelSize: 16
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: page.width / 20
        anchors.rightMargin: page.width / 20
        anchors.topMargin: 24
        anchors.bottomMargin: 24
        visible: !page.model.loading && page.model.noAccessText === ""
        spacing: 12

        Flickable {
            id: grid
            objectName: "missingFilesGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: page.gridWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.horizontal: ScrollBar {}

            // The column titles; the first column stays at the start.
            Item {
                id: titles
                width: page.gridWidth
                height: 40
                Repeater {
                    model: page.columns
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        x: index === 0 ? grid.contentX : page.columnX(index)
                        z: index === 0 ? 2 : 0
                        width: modelData.width
                        height: titles.height
                        color: "#2a2a2a"
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            spacing: 4
                            CheckBox {
                                objectName: "tickAll"
                                visible: index === 0
                                checked: page.model.allTicked
                                onClicked: page.model.tickAll(checked)
                            }
                            Label {
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                verticalAlignment: Text.AlignVCenter
                                text: modelData.title
                                font.weight: Font.Medium
                                horizontalAlignment: modelData.kind === "number" ? Text.AlignRight : Text.AlignLeft
                                rightPadding: 8
                            }
                        }
                    }
                }
            }

            // The filter row.
            Item {
                id: filters
                y: titles.height
                width: page.gridWidth
                height: 52
                Repeater {
                    model: page.columns
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        x: index === 0 ? grid.contentX : page.columnX(index)
                        z: index === 0 ? 2 : 0
                        width: modelData.width
                        height: filters.height
                        color: "#242424"
                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 4
                            spacing: 4
                            ComboBox {
                                objectName: "filterOperator:" + modelData.field
                                readonly property bool number: modelData.kind === "number"
                                // A number column's operators as their signs, to leave room.
                                readonly property var signs: ({ "greater than": ">", "less than": "<", "equals": "=" })
                                Layout.preferredWidth: number ? 76 : 120
                                leftPadding: number ? 8 : 12
                                font.pixelSize: 12
                                displayText: number ? signs[currentText] : currentText
                                model: modelData.operators
                                currentIndex: modelData.operators.indexOf(modelData.operator)
                                onActivated: (i) => page.model.setFilterOperator(modelData.field, modelData.operators[i])
                            }
                            TextField {
                                objectName: "filter:" + modelData.field
                                Layout.fillWidth: true
                                font.pixelSize: 12
                                placeholderText: modelData.operator
                                onTextEdited: page.model.setFilter(modelData.field, text)
                            }
                        }
                    }
                }
            }

            ListView {
                id: rows
                objectName: "missingFilesRows"
                y: titles.height + filters.height
                width: page.gridWidth
                height: grid.height - y
                model: page.model
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: Item {
                    id: row
                    required property int index
                    required property string fileName
                    required property string fileSize
                    required property int backupCount
                    required property string backupDestinations
                    required property bool ticked

                    objectName: "missingFileRow:" + index
                    width: page.gridWidth
                    height: Math.max(40, destinationsText.implicitHeight + 16)

                    Rectangle {
                        anchors.fill: parent
                        color: row.ticked ? Qt.rgba(0.3, 0.5, 0.9, 0.18) : (row.index % 2 ? "#1c1c1c" : "#202020")
                    }
                    MouseArea {
                        objectName: "rowArea"
                        anchors.fill: parent
                        onClicked: (mouse) => {
                            let selected = [row.index]
                            if ((mouse.modifiers & Qt.ShiftModifier) && page.anchorRow >= 0) {
                                selected = []
                                const from = Math.min(page.anchorRow, row.index)
                                const to = Math.max(page.anchorRow, row.index)
                                for (let r = from; r <= to; ++r)
                                    selected.push(r)
                            }
                            page.anchorRow = row.index
                            page.model.select(selected)
                        }
                    }
                    Label {
                        x: page.columnX(1)
                        width: page.columns[1].width - 8
                        height: parent.height
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignRight
                        text: row.fileSize
                    }
                    Label {
                        x: page.columnX(2)
                        width: page.columns[2].width - 8
                        height: parent.height
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignRight
                        text: row.backupCount
                    }
                    Label {
                        id: destinationsText
                        x: page.columnX(3) + 8
                        width: page.columns[3].width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.backupDestinations
                        lineHeight: 1.1
                    }
                    // The first column stays at the start when the grid scrolls sideways.
                    Rectangle {
                        x: grid.contentX
                        z: 1
                        width: page.columns[0].width
                        height: parent.height
                        color: row.ticked ? "#2b3548" : (row.index % 2 ? "#1c1c1c" : "#202020")
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            spacing: 4
                            CheckBox {
                                objectName: "tick"
                                checked: row.ticked
                                onClicked: page.model.setTicked(row.index, checked)
                            }
                            Label {
                                objectName: "fileName"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                verticalAlignment: Text.AlignVCenter
                                text: row.fileName
                                elide: Text.ElideMiddle
                                textFormat: Text.PlainText
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            anchors.leftMargin: 48
                            onClicked: {
                                page.anchorRow = row.index
                                page.model.select([row.index])
                            }
                        }
                    }
                }
            }
        }

        Flickable {
            objectName: "missingFilesButtons"
            Layout.fillWidth: true
            Layout.preferredHeight: buttons.implicitHeight
            contentWidth: buttons.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            RowLayout {
                id: buttons
                spacing: 12
                Button {
                    objectName: "ignoreSelected"
                    text: "Ignore selected files"
                    onClicked: page.model.handleSelected()
                }
                Button {
                    objectName: "downloadSelected"
                    text: "Download selected files as .csv"
                    onClicked: page.model.downloadSelected()
                }
            }
        }
    }

    Label {
        objectName: "missingFilesNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 80
        visible: text !== ""
        text: page.model.notice
        padding: 12
        color: "white"
        background: Rectangle { color: "#b00020"; radius: 4 }
        MouseArea {
            anchors.fill: parent
            onClicked: page.model.dismissNotice()
        }
    }

    // The confirmation of ignoring, marked as destructive.
    Dialog {
        id: confirm
        objectName: "ignoreConfirmation"
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 420)
        modal: true
        background: Rectangle { color: "#2c2c2c"; radius: 4 }
        header: Label {
            padding: 24
            bottomPadding: 0
            text: confirm.title
            font.pixelSize: 18
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
        title: page.model.confirmTitle
        closePolicy: Popup.CloseOnEscape
        onRejected: page.model.cancelIgnore()
        Label {
            objectName: "ignoreConfirmationMessage"
            width: confirm.availableWidth
            text: page.model.confirmMessage
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            background: Item {}
            Button {
                objectName: "ignoreCancel"
                text: "Cancel"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "ignoreOk"
                text: "OK"
                flat: true
                Material.foreground: "#ef5350"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            onAccepted: page.model.confirmIgnore()
            onRejected: page.model.cancelIgnore()
        }
    }

    Connections {
        target: page.model
        function onConfirmationChanged() {
            if (page.model.confirming)
                confirm.open()
            else
                confirm.close()
        }
    }

    FileChooserDialog {
        id: saveDialog
        saving: true
        bridge: page.model.saveDialog
    }
    Connections {
        target: page.model.saveDialog
        function onOpenRequested() { saveDialog.show(page.model.saveDialog.suggestedName) }
    }
}
