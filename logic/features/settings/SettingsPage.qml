import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The settings: one list of sections by the user's role in the current project; a setting opens
// its editor in the detail panel beside the list on windows wider than 900 logical pixels, or as a
// page of its own on narrower ones (leaving it with back). Widening the window shows the last
// opened setting in the panel. The editors act on the project shown, which follows the current
// project.
Page {
    id: page

    // The models of this page and its parts (tests hand in their own).
    property Screens screens: AppRoot.screens
    // (A plain object: the compiled bindings of 6.4 refuse a typed pointer of a class that the
    // screens only declare.)
    property QtObject model: screens.settingsPage(page)
    readonly property bool wide: width > 900

    // The setting shown in the detail panel.
    property string detailKey: ""
    property string detailTitle: ""
    property Component detailContent: null

    objectName: "settingsPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    function editSetting(key, title, content) {
        page.detailKey = key
        page.detailTitle = title
        page.detailContent = content
        if (!page.wide)
            stack.push(detailPage, { title: title, content: content, key: key })
    }

    onWideChanged: if (wide && stack.depth > 1) stack.pop(null, StackView.Immediate)

    header: ToolBar {
        Material.background: KestraneTheme.surface
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "settingsBack"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5c4"
                onClicked: stack.depth > 1 ? stack.pop() : page.model.close()
            }
            Label {
                objectName: "settingsTitle"
                Layout.fillWidth: true
                text: stack.depth > 1 ? page.detailTitle : S.settings_title
                font.pixelSize: 20
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
        }
    }

    StackView {
        id: stack
        objectName: "settingsStack"
        anchors.fill: parent
        initialItem: master
    }

    Component {
        id: master
        AdaptivePadding {
            RowLayout {
                id: row
                anchors.fill: parent
                spacing: 0
                Flickable {
                    id: listScroller
                    objectName: "settingsList"
                    Layout.fillHeight: true
                    Layout.preferredWidth: Math.min(450, row.width)
                    Layout.maximumWidth: 450
                    contentWidth: width
                    contentHeight: sections.implicitHeight + 24
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    ScrollIndicator.vertical: ScrollIndicator {}
                    Rectangle { anchors.fill: parent; color: KestraneTheme.background; z: -1 }

                    Column {
                        id: sections
                        width: listScroller.width
                        visible: page.model.loaded
                        Repeater {
                            model: page.model.loaded ? page.model.sections : []
                            delegate: Loader {
                                required property string modelData
                                objectName: "section_" + modelData
                                width: sections.width
                                sourceComponent: ({
                                    currentProject: currentProjectHeading,
                                    project: projectSection,
                                    metadata: metadataSection,
                                    security: securitySection,
                                    app: appHeading,
                                    uploader: uploaderSection,
                                    downloader: downloaderSection,
                                    version: versionSection,
                                    myAccounts: myAccountsHeading,
                                    user: userSection
                                })[modelData]
                            }
                        }
                    }
                }
                Rectangle {
                    visible: page.wide
                    Layout.fillHeight: true
                    implicitWidth: 1
                    color: Qt.rgba(1, 1, 1, 0.12)
                }
                Item {
                    objectName: "detailPanel"
                    visible: page.wide
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 8
                        Label {
                            objectName: "detailTitle"
                            text: page.detailTitle
                            font.pixelSize: 14
                            font.weight: Font.Medium
                        }
                        Loader {
                            objectName: "detailContent"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            active: page.wide
                            sourceComponent: page.detailContent
                        }
                    }
                }
            }
        }
    }

    // A setting opened on a narrow window.
    Component {
        id: detailPage
        Item {
            property string title
            property string key
            property Component content
            objectName: "detailPage_" + key
            Loader {
                anchors.fill: parent
                anchors.margins: 24
                sourceComponent: parent.content
            }
        }
    }

    Component { id: currentProjectHeading; MasterSection { title: S.settings_section_current_project } }
    Component { id: appHeading; MasterSection { title: S.settings_section_app } }
    Component { id: myAccountsHeading; MasterSection { title: S.settings_section_my_accounts } }

    Component {
        id: projectSection
        Column {
            SettingsTile {
                key: "projectName"; glyph: "\ue02c"
                title: S.settings_project_name_title; value: page.model.projectName
                onClicked: page.editSetting(key, S.settings_project_name_edit_title, nameEditor)
            }
            SettingsTile {
                key: "clientName"; glyph: "\uebbc"
                title: S.settings_project_client_title; value: page.model.projectClient
                onClicked: page.editSetting(key, S.settings_project_client_edit_title, clientEditor)
            }
            SettingsTile {
                key: "users"; glyph: "\ue7ef"
                title: S.settings_users_title; value: page.model.activeUsers
                onClicked: page.editSetting(key, S.settings_users_title, usersContent)
            }
            SettingsTile {
                key: "aspectRatio"; glyph: "\ue85b"
                title: S.settings_aspect_ratio_title; value: page.model.aspectRatioText
                onClicked: page.editSetting(key, S.settings_aspect_ratio_title, aspectRatioEditor)
            }
        }
    }
    Component {
        id: metadataSection
        Column {
            SettingsSectionTitle { title: S.settings_section_metadata }
            SettingsTile {
                key: "metadataSource"; glyph: "\ue2c7"
                title: S.settings_metadata_source_title; value: page.model.metadataSource
                onClicked: page.editSetting(key, S.settings_project_client_metadata_source_title,
                                            metadataSourceContent)
            }
            SettingsTile {
                key: "metadataApi"; glyph: "\uf1b7"
                title: S.settings_metadata_api_title
                onClicked: page.editSetting(key, S.settings_api_change_title, apiContent)
            }
        }
    }
    Component {
        id: securitySection
        Column {
            SettingsSectionTitle { title: S.settings_section_security }
            SettingsTile {
                key: "watermark"; glyph: "\ue06b"; hasSwitch: true
                title: S.settings_security_add_watermark_title
                checkedValue: page.model.addWatermark
                onSwitched: (value) => page.model.setWatermark(value)
            }
            SettingsTile {
                key: "MFARequired"; glyph: "\ue9e0"; hasSwitch: true
                title: S.settings_security_require_2FA_title
                checkedValue: page.model.mfaRequired
                onSwitched: (value) => page.model.setMfaRequired(value)
            }
        }
    }
    Component {
        id: uploaderSection
        Column {
            SettingsSectionTitle { title: S.settings_section_Uploader }
            SettingsTile {
                key: "uploadWatchfolder"; glyph: "\ue9a3"
                title: S.settings_uploader_watchfolder_title
                value: page.model.uploadRootFolder
                problem: page.model.uploadFolderProblem
                onClicked: page.model.chooseUploadFolder()
            }
        }
    }
    Component {
        id: downloaderSection
        Column {
            SettingsSectionTitle { title: S.settings_section_downloader }
            SettingsTile {
                key: "downloadWatchfolder"; glyph: "\ue2c8"
                title: S.settings_downloader_destination_title
                value: page.model.downloadRootFolder
                problem: page.model.downloadFolderProblem
                onClicked: page.model.chooseDownloadFolder()
            }
        }
    }
    Component {
        id: versionSection
        Column {
            SettingsSectionTitle { title: S.settings_section_version }
            SettingsTile {
                key: "beta"; hasSwitch: true
                title: S.settings_beta_title
                value: page.model.betaEnabled ? S.setttings_beta_enabled : S.settings_beta_disabled
                checkedValue: page.model.betaEnabled
                onSwitched: (value) => page.model.setBetaEnabled(value)
            }
        }
    }
    Component {
        id: userSection
        Column {
            SettingsSectionTitle { title: S.settings_section_user }
            SettingsTile {
                key: "user"; glyph: "\ue7fd"
                title: S.settings_identity_title; value: page.model.identity
                onClicked: page.editSetting(key, S.settings_identity_title, changeNameContent)
            }
            SettingsTile {
                key: "changePassword"; glyph: "\ue0da"
                title: S.settings_change_password_title
                onClicked: page.editSetting(key, S.settings_password_title, changePasswordContent)
            }
            SettingsTile {
                key: "mfa"; glyph: "\ue0dc"
                title: S.settings_mfa_title
                value: page.model.mfaEnabled ? S.enabled : S.disabled
                onClicked: page.editSetting(key, S.settings_mfa_title, mfaContent)
            }
            SettingsTile {
                key: "newsletter"; glyph: "\ue0be"; hasSwitch: true
                title: S.settings_newsletter_title; value: S.settings_newsletter_subtitle
                checkedValue: page.model.newsletter
                onSwitched: (value) => page.model.setNewsletter(value)
            }
            SettingsTile {
                key: "crashReports"; glyph: "\ue868"; hasSwitch: true
                title: S.settings_crash_reports_title; value: S.settings_crash_reports_subtitle
                checkedValue: page.model.crashReports
                onSwitched: (value) => page.model.setCrashReports(value)
            }
            SettingsTile {
                key: "analytics"; glyph: "\ue24b"; hasSwitch: true
                title: S.settings_analytics_title; value: S.settings_analytics_subtitle
                checkedValue: page.model.analytics
                onSwitched: (value) => page.model.setAnalytics(value)
            }
        }
    }

    // The editors.
    Component {
        id: nameEditor
        ProjectFieldEditor {
            fieldKey: "name"
            text: page.model.projectName
            hint: S.settings_project_name_field_hint
            readOnly: page.model.linkedToSilverstack
            onSubmitted: (text) => page.model.saveName(text)
        }
    }
    Component {
        id: clientEditor
        ProjectFieldEditor {
            fieldKey: "client"
            text: page.model.projectClient
            hint: S.settings_project_client_field_hint
            readOnly: page.model.linkedToSilverstack
            onSubmitted: (text) => page.model.saveClient(text)
        }
    }
    Component { id: aspectRatioEditor; AspectRatioEditor { model: page.model } }
    Component { id: metadataSourceContent; MetadataSource { model: page.model } }
    Component { id: apiContent; ApiSettings { screens: page.screens } }
    Component { id: changeNameContent; ChangeName { model: page.model } }
    Component {
        id: changePasswordContent
        ChangePassword { screens: page.screens }
    }
    Component {
        id: mfaContent
        Item {
            id: mfaHolder
            MfaSettingsWidget {
                anchors.fill: parent
                model: page.screens.mfaSettings(mfaHolder)
            }
        }
    }
    // The members of the project shown, with a state holder of their own that goes with them:
    // made anew when the current project changes.
    Component {
        id: usersContent
        Item {
            id: usersHolder
            readonly property string shownProject: page.model.projectId
            onShownProjectChanged: {
                usersLoader.active = false
                usersLoader.active = true
            }
            Loader {
                id: usersLoader
                anchors.fill: parent
                sourceComponent: UsersPage {
                    id: shownUsers
                    screens: page.screens
                    pageHolder: page.screens.settingsUsersHolder(shownUsers)
                }
            }
        }
    }

    FileChooserDialog {
        id: folderChooser
        bridge: page.model.folderDialog
    }
    Connections {
        target: page.model.folderDialog
        function onOpenRequested() { folderChooser.show("") }
    }
}
