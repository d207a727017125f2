import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The program's own chooser of a folder, or of the folder and the name of a file to save, in the
// window's dark theme. It answers the bridge that asked (a utils::DialogBridge) with the chosen
// path, exactly as shown: the folder, or the folder joined with the name. (The QML dialogs that
// come with this Qt draw parts of themselves light, label their save button "Open" and take a
// suggested file only when it exists already.)
Dialog {
    id: chooser

    // Saving a file (a folder and a name) or choosing a folder.
    property bool saving: false
    // The bridge that asked; it gets the answer.
    property QtObject bridge: null
    // The folder shown, a local path.
    property string folder: ""
    // Why the last step was not taken, or why a second press is needed.
    property string problem: ""
    // The path that a second press of the save button replaces.
    property string replacing: ""
    // The entries of the folder shown, read when it is shown.
    property var listing: []

    readonly property string chosenPath: saving
        ? (bridge ? bridge.joined(folder, nameField.text) : "") : folder
    readonly property bool canAccept: bridge !== null && folder !== ""
        && (!saving || bridge.validFileName(nameField.text))

    // Opens at the bridge's first folder, with the name suggested (saving).
    function show(name) {
        answered = false
        problem = ""
        replacing = ""
        folder = bridge ? bridge.startFolder : ""
        folderField.text = folder
        listing = bridge && folder !== "" ? bridge.entriesOf(folder, saving) : []
        nameField.text = name || ""
        open()
        if (saving) {
            nameField.forceActiveFocus()
            const dot = nameField.text.lastIndexOf(".")
            nameField.select(0, dot > 0 ? dot : nameField.text.length)
        }
    }
    function goTo(path) {
        if (!bridge)
            return
        if (bridge.isFolder(path)) {
            folder = bridge.cleanPath(path)
            folderField.text = folder
            problem = ""
            replacing = ""
        } else {
            problem = "No such folder: " + path
        }
    }
    function tryAccept() {
        // A folder typed and not yet entered is the one chosen.
        if (folderField.text !== folder) {
            goTo(folderField.text)
            if (folderField.text !== folder)
                return
        }
        if (!canAccept)
            return
        if (saving && bridge.isFolder(chosenPath)) {
            problem = nameField.text + " is a folder."
            return
        }
        if (saving && bridge.exists(chosenPath) && replacing !== chosenPath) {
            replacing = chosenPath
            problem = nameField.text + " exists already. Save again to replace it."
            return
        }
        accept()
    }

    onFolderChanged: {
        folderField.text = folder
        listing = bridge && folder !== "" ? bridge.entriesOf(folder, saving) : []
    }

    objectName: "fileChooser"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 640, 640)
    height: Math.min(parent ? parent.height - 32 : 520, 520)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    Material.theme: Material.Dark
    Material.accent: KestraneTheme.primary
    background: Rectangle { color: KestraneTheme.surface; radius: 4 }

    // Whether this opening has answered the bridge yet: closed otherwise (Escape), it cancels.
    property bool answered: false
    onAccepted: { answered = true; if (bridge) bridge.acceptPath(chosenPath) }
    onRejected: { answered = true; if (bridge) bridge.reject() }
    onClosed: if (!answered && bridge) { answered = true; bridge.reject() }

    header: ColumnLayout {
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 16
            Layout.topMargin: 8
            spacing: 4
            ToolButton {
                objectName: "fileChooserUp"
                font.family: "Material Icons"
                font.pixelSize: 22
                text: "\ue5d8" // arrow_upward
                enabled: chooser.bridge !== null && chooser.bridge.parentFolder(chooser.folder) !== ""
                onClicked: chooser.goTo(chooser.bridge.parentFolder(chooser.folder))
            }
            TextField {
                id: folderField
                objectName: "fileChooserFolder"
                Layout.fillWidth: true
                text: chooser.folder
                selectByMouse: true
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onAccepted: chooser.goTo(text)
            }
        }
        Label {
            objectName: "fileChooserProblem"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            visible: text !== ""
            text: chooser.problem
            color: KestraneTheme.error
            wrapMode: Text.Wrap
        }
    }

    contentItem: ListView {
        id: entries
        objectName: "fileChooserEntries"
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: chooser.listing
        delegate: ItemDelegate {
            required property var modelData
            readonly property string fileName: modelData.name
            readonly property string filePath: modelData.path
            readonly property bool fileIsDir: modelData.folder
            objectName: "fileChooserEntry:" + fileName
            width: ListView.view.width
            leftPadding: 24
            contentItem: RowLayout {
                spacing: 12
                Label {
                    font.family: "Material Icons"
                    font.pixelSize: 20
                    text: fileIsDir ? "\ue2c7" : "\ue24d" // folder, insert_drive_file
                    opacity: fileIsDir ? 0.87 : 0.6
                }
                Label {
                    Layout.fillWidth: true
                    text: fileName
                    elide: Text.ElideMiddle
                    textFormat: Text.PlainText
                    opacity: fileIsDir ? 1 : 0.6
                }
            }
            onClicked: {
                if (fileIsDir) {
                    chooser.goTo(filePath)
                } else {
                    nameField.text = fileName
                    chooser.problem = ""
                }
            }
        }
    }

    footer: ColumnLayout {
        spacing: 0
        TextField {
            id: nameField
            objectName: "fileChooserName"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            visible: chooser.saving
            selectByMouse: true
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onTextEdited: { chooser.problem = ""; chooser.replacing = "" }
            onAccepted: chooser.tryAccept()
        }
        DialogButtonBox {
            Layout.fillWidth: true
            background: Item {}
            Button {
                objectName: "fileChooserCancel"
                text: S.button_cancel_material
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "fileChooserAccept"
                text: chooser.saving ? S.button_save : S.button_ok_material
                flat: true
                enabled: chooser.canAccept
                // The box's own accepted signal is left alone: the chooser checks the name first.
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: chooser.tryAccept()
            }
            onRejected: chooser.reject()
        }
    }
}
