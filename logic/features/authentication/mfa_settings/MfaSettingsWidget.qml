import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The second-factor settings of the signed-in account: whether the e-mail address is verified,
// the enrolled factors with their withdrawal, the phone entry that starts an enrolment, and the
// code view of an enrolment in progress. Draws the state of its own MfaSettingsModel.
Item {
    id: widget

    // The host makes it, so that the state holder lives as long as the host shows the widget.
    required property MfaSettingsModel model
    // The phone number typed so far; kept while the list is rebuilt.
    property string phoneText: "+"
    // The factor whose withdrawal waits for the confirmation.
    property string pendingWithdrawal: ""

    objectName: "mfaSettingsWidget"
    implicitWidth: 500
    implicitHeight: 300

    function startWithdrawal(mfaEnrollmentId) {
        if (widget.model.needsReAuthentication) {
            tooOldDialog.open()
            return
        }
        widget.pendingWithdrawal = mfaEnrollmentId
        confirmDialog.open()
    }

    ListView {
        id: list
        objectName: "mfaSettingsList"
        visible: widget.model.state === MfaSettingsModel.Loaded
        width: Math.min(500, widget.width)
        height: widget.height
        anchors.horizontalCenter: widget.horizontalCenter
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: visible ? widget.model.rows : []
        ScrollIndicator.vertical: ScrollIndicator {}
        delegate: Loader {
            required property var modelData
            width: list.width
            sourceComponent: {
                switch (modelData.kind) {
                case "emailVerified": return emailVerifiedRow
                case "emailNotVerified": return emailNotVerifiedRow
                case "enabled": return enabledRow
                case "gap": return gapRow
                case "loginTooOld": return loginTooOldRow
                case "phoneEntry": return phoneEntryRow
                case "factor": return factorRow
                }
                return gapRow
            }
            onLoaded: {
                if (item.hasOwnProperty("row"))
                    item.row = modelData
            }
        }
    }

    Component {
        id: emailVerifiedRow
        MfaSettingsRow {
            objectName: "mfaEmailVerified"
            glyph: "\ue5ca"
            title: S.mfa_email_verified
        }
    }
    Component {
        id: emailNotVerifiedRow
        MfaSettingsRow {
            objectName: "mfaEmailNotVerified"
            glyph: "\ue000"
            title: S.mfa_email_not_verified
            subtitle: S.mfa_email_verification_text
            actionGlyph: "\ue163"
            actionTooltip: S.mfa_email_verification_send_tooltip
            actionName: "mfaSendVerification"
            onActionClicked: widget.model.sendEmailVerification()
        }
    }
    Component {
        id: enabledRow
        MfaSettingsRow {
            objectName: "mfaEnabled"
            glyph: "\ue5ca"
            title: S.mfa_enabled_title
        }
    }
    Component {
        id: gapRow
        Item { implicitHeight: 16 }
    }
    Component {
        id: loginTooOldRow
        Rectangle {
            objectName: "mfaLoginTooOld"
            implicitHeight: tooOld.implicitHeight
            radius: 8
            color: KestraneTheme.primary
            MfaSettingsRow {
                id: tooOld
                width: parent.width
                glyph: "\ue000"
                foreground: KestraneTheme.onPrimary
                title: S.mfa_login_too_old_title
                subtitle: S.mfa_login_too_old_text
                actionGlyph: "\ue9ba"
                actionTooltip: S.logout_tooltip
                actionName: "mfaLogout"
                onActionClicked: widget.model.logout()
            }
        }
    }
    Component {
        id: phoneEntryRow
        Item {
            objectName: "mfaPhoneEntry"
            implicitHeight: 72
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 16
                TextField {
                    id: phoneField
                    objectName: "mfaPhoneField"
                    Layout.fillWidth: true
                    Accessible.name: S.mfa_phone_number_label
                    text: widget.phoneText
                    placeholderText: "+"
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    enabled: !widget.model.enrolling
                    focus: true
                    leftPadding: 12
                    topPadding: 18
                    background: Rectangle {
                        color: "transparent"
                        radius: 4
                        border.width: phoneField.activeFocus ? 2 : 1
                        border.color: phoneField.activeFocus ? KestraneTheme.primary
                                                             : Qt.rgba(1, 1, 1, 0.38)
                    }
                    Label {
                        x: 12
                        y: 4
                        font.pixelSize: 11
                        color: phoneField.activeFocus ? KestraneTheme.primary
                                                      : Qt.rgba(1, 1, 1, 0.6)
                        text: S.mfa_phone_number_label
                    }
                    // Once the list has placed the row in the window.
                    Component.onCompleted: Qt.callLater(() => phoneField.forceActiveFocus())
                    onTextEdited: widget.phoneText = text
                    onAccepted: widget.model.enroll(text)
                }
                Button {
                    objectName: "mfaSaveButton"
                    highlighted: true
                    enabled: !widget.model.enrolling
                    text: S.button_save
                    onClicked: widget.model.enroll(phoneField.text)
                }
            }
            BusyIndicator {
                objectName: "mfaEnrolling"
                anchors.centerIn: parent
                running: widget.model.enrolling
                visible: running
            }
        }
    }
    Component {
        id: factorRow
        MfaSettingsRow {
            property var row: ({})
            objectName: "mfaFactor:" + (row.mfaEnrollmentId || "")
            glyph: "\ue0cd"
            title: row.phoneInfo || ""
            subtitle: row.enrolledAt || ""
            actionGlyph: "\ue872"
            actionTooltip: S.mfa_disable_tooltip
            actionName: "mfaDisable:" + (row.mfaEnrollmentId || "")
            onActionClicked: widget.startWithdrawal(row.mfaEnrollmentId)
        }
    }

    // The code view of an enrolment in progress.
    Item {
        id: codeView
        objectName: "mfaCodeView"
        anchors.fill: parent
        visible: widget.model.state === MfaSettingsModel.MfaChallenge

        Loader {
            active: codeView.visible
            width: 230
            sourceComponent: Column {
                spacing: 0
                Item { width: 1; height: 32 }
                Label {
                    objectName: "mfaChallengeText"
                    width: 230
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: S.mfa_challenge_text(widget.model.challengePhoneNumber)
                }
                Item { width: 1; height: 16 }
                SixBoxCodeField {
                    objectName: "mfaSettingsCodeField"
                    anchors.horizontalCenter: parent.horizontalCenter
                    onCompleted: (code) => widget.model.submitCode(code)
                }
            }
        }
    }

    Dialog {
        id: tooOldDialog
        objectName: "mfaTooOldDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: S.mfa_login_too_old_title
        standardButtons: Dialog.Ok
        Label {
            width: Math.min(implicitWidth, 400)
            wrapMode: Text.Wrap
            text: S.mfa_login_too_old_disable_text
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "mfaDisableDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: S.mfa_disable_title
        Label {
            width: Math.min(implicitWidth, 400)
            wrapMode: Text.Wrap
            text: S.mfa_disable_text
        }
        footer: DialogButtonBox {
            Button {
                objectName: "mfaDisableCancel"
                flat: true
                text: S.button_cancel_material
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "mfaDisableConfirm"
                flat: true
                Material.foreground: KestraneTheme.error
                text: S.disable_button
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: confirmDialog.accept()
            }
        }
        onAccepted: {
            // Only while the widget is still shown.
            if (widget.visible && widget.pendingWithdrawal !== "")
                widget.model.withdraw(widget.pendingWithdrawal)
            widget.pendingWithdrawal = ""
        }
        onRejected: widget.pendingWithdrawal = ""
    }
}
