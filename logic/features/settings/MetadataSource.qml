import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The metadata source of the current project: ALE with its help, or the Silverstack project with
// the machine it is locked to and the migration to another machine (confirmed first; the notice
// that follows offers the undo).
ColumnLayout {
    id: source
    required property SettingsPageModel model

    objectName: "metadataSource"
    spacing: 12

    RowLayout {
        objectName: "aleRow"
        visible: !source.model.linkedToSilverstack
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            Label { text: S.metadata_source_ale_title; font.pixelSize: 15 }
            Label {
                Layout.fillWidth: true
                text: S.metadata_source_ale_subtitle
                opacity: 0.7
                wrapMode: Text.Wrap
            }
        }
        ToolButton {
            objectName: "metadataHelp"
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue8fd"
            onClicked: source.model.openMetadataHelp()
        }
    }
    ColumnLayout {
        objectName: "silverstackRow"
        visible: source.model.linkedToSilverstack
        Label { text: S.metadata_source_silverstack_title; font.pixelSize: 15 }
        Label { text: source.model.silverstackProjectId; opacity: 0.7 }
    }
    ColumnLayout {
        objectName: "lockRow"
        visible: source.model.silverstackLockToUuid !== ""
        spacing: 8
        Label { text: S.metadata_source_silverstack_locked_to_machine; font.pixelSize: 15 }
        Label { text: source.model.silverstackLockToUuid; opacity: 0.7 }
        OutlinedButton {
            objectName: "migrateButton"
            text: S.migrateSilvermetadata_source_silverstack_migrate_button
            onClicked: confirm.open()
        }
    }
    Item { Layout.fillHeight: true }

    Dialog {
        id: confirm
        objectName: "migrateDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(520, parent ? parent.width - 32 : 520)
        title: "Migrate " + source.model.projectName + "?"
        standardButtons: Dialog.Ok | Dialog.Cancel
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: "To migrate this Silverstack project to a new machine, please do the following in order:\n"
                + "1. Disable the uploader on the old machine. Do not start it on the new one yet!\n"
                + "2. Export Silverstack Library Archive (.psla) from Silverstack.\n"
                + "3. Import .psla on the new machine.\n"
                + "4. Click OK button in this dialog to unlink from old machine.\n"
                + "5. Enable the uploader on the new machine."
        }
        onAccepted: source.model.migrate()
    }
}
