import QtQuick
import QtQuick.Controls
import QtTest
import Kestrane
import KestraneTesting

// The second-factor settings widget over fake services: the rows for a table of account states,
// enrolment with the code, the withdrawal dialogs, the refresh that shows a newly verified
// address, and the lock screen's box.
Item {
    id: root
    width: 800
    height: 700

    Component {
        id: servicesComponent
        FakeMfaServices {}
    }
    Component {
        id: widgetComponent
        MfaSettingsWidget {
            width: 500
            height: 600
        }
    }
    Component {
        id: lockComponent
        EnforceMfa {
            anchors.fill: parent
        }
    }

    property var fake: null
    property var widget: null
    property var model: null

    TestCase {
        name: "MfaSettingsWidget"
        when: windowShown

        readonly property var rowNames: ["mfaEmailVerified", "mfaEmailNotVerified", "mfaEnabled",
            "mfaLoginTooOld", "mfaPhoneEntry", "mfaFactor:f-1", "mfaFactor:f-2"]

        function initTestCase() {
            S.load("en")
        }

        function cleanup() {
            if (root.widget)
                root.widget.destroy()
            root.widget = null
            root.model = null
            if (root.fake)
                root.fake.destroy()
            root.fake = null
            wait(0)
        }

        // The fake with the given settings, and the widget over it.
        function show(settings) {
            root.fake = servicesComponent.createObject(root, settings || {})
            // The fake owns the model: it goes with the fake.
            const model = root.fake.mfaSettings(root.fake)
            root.widget = widgetComponent.createObject(root, { model: model })
            root.model = model
            verify(root.widget)
            waitForRendering(root.widget)
            return root.widget
        }

        function shown(name) {
            const item = findChild(root.widget, name)
            return item !== null && item.visible
        }

        function shownRows() {
            const list = findChild(root.widget, "mfaSettingsList")
            list.forceLayout()
            return rowNames.filter(name => list.visible && shown(name))
        }

        function test_rows_data() {
            return [
                { tag: "verified, no factor, fresh sign-in",
                  settings: { emailVerified: true, phones: [], signInSecondsAgo: 10 },
                  rows: ["mfaEmailVerified", "mfaPhoneEntry"] },
                { tag: "verified, no factor, sign-in at the limit",
                  settings: { emailVerified: true, phones: [], signInSecondsAgo: 180 },
                  rows: ["mfaEmailVerified", "mfaPhoneEntry"] },
                { tag: "verified, no factor, sign-in too old",
                  settings: { emailVerified: true, phones: [], signInSecondsAgo: 181 },
                  rows: ["mfaEmailVerified", "mfaLoginTooOld"] },
                { tag: "not verified, fresh sign-in",
                  settings: { emailVerified: false, phones: [], signInSecondsAgo: 10 },
                  rows: ["mfaEmailNotVerified"] },
                { tag: "not verified, sign-in too old",
                  settings: { emailVerified: false, phones: [], signInSecondsAgo: 600 },
                  rows: ["mfaEmailNotVerified", "mfaLoginTooOld"] },
                { tag: "one factor",
                  settings: { emailVerified: true, phones: ["+*******1234"], signInSecondsAgo: 10 },
                  rows: ["mfaEmailVerified", "mfaEnabled", "mfaFactor:f-1"] },
                { tag: "two factors, sign-in too old",
                  settings: { emailVerified: true, phones: ["+*******1234", "+*******9876"],
                              signInSecondsAgo: 600 },
                  rows: ["mfaEmailVerified", "mfaEnabled", "mfaFactor:f-1", "mfaFactor:f-2"] },
                { tag: "nobody signed in",
                  settings: { signedIn: false }, rows: [] },
            ]
        }

        function test_rows(data) {
            show(data.settings)
            compare(shownRows(), data.rows)
            compare(findChild(root.widget, "mfaCodeView").visible, false)
        }

        function test_factorRowShowsNumberAndEnrolmentTime() {
            show({ phones: ["+*******1234"] })
            const row = findChild(root.widget, "mfaFactor:f-1")
            compare(row.title, "+*******1234")
            compare(row.subtitle, "2024-05-01 09:30:00.250Z")
            compare(findChild(row, "mfaDisable:f-1").Accessible.name, "Disable MFA")
        }

        function enterCode(code) {
            const input = findChild(root.widget, "mfaSettingsCodeInput")
            verify(input)
            tryCompare(input, "activeFocus", true)
            for (let i = 0; i < code.length; ++i)
                keyClick(code.charAt(i))
            return input
        }

        function test_saveEnrolsAndTheSixthCharacterSendsTheCode() {
            show({})
            const field = findChild(root.widget, "mfaPhoneField")
            compare(field.text, "+")
            tryCompare(field, "activeFocus", true)
            keyClick("4"); keyClick("9"); keyClick("1"); keyClick("5")
            mouseClick(findChild(root.widget, "mfaSaveButton"))
            verify(fake.calls.indexOf("start +4915") >= 0, fake.calls)
            tryCompare(findChild(root.widget, "mfaCodeView"), "visible", true)
            compare(findChild(root.widget, "mfaChallengeText").text,
                    "Enter the code sent to +4915. You will be logged out after entering the correct code.")
            enterCode("12345")
            compare(fake.signOuts, 0)
            keyClick("6")
            verify(fake.calls.indexOf("finalize 123456 +4915 session-1") >= 0, fake.calls)
            compare(fake.signOuts, 1)
        }

        function test_submittingTheFieldEnrolsToo() {
            show({})
            const field = findChild(root.widget, "mfaPhoneField")
            tryCompare(field, "activeFocus", true)
            keyClick("1")
            keyClick(Qt.Key_Return)
            verify(fake.calls.indexOf("start +1") >= 0, fake.calls)
        }

        function test_rejectedCodeKeepsTheCodeViewWithItsCharacters() {
            show({ rejectCode: true })
            mouseClick(findChild(root.widget, "mfaSaveButton"))
            tryCompare(findChild(root.widget, "mfaCodeView"), "visible", true)
            const input = enterCode("000000")
            compare(fake.notice, "Code invalid")
            compare(findChild(root.widget, "mfaCodeView").visible, true)
            compare(input.text, "000000")
            compare(fake.signOuts, 0)
        }

        function test_failedEnrolmentStartShowsTheMessage_data() {
            return [
                { tag: "with a message", error: "INVALID_PHONE_NUMBER : Invalid format.",
                  notice: "INVALID_PHONE_NUMBER : Invalid format." },
            ]
        }

        function test_failedEnrolmentStartShowsTheMessage(data) {
            show({ startError: data.error })
            mouseClick(findChild(root.widget, "mfaSaveButton"))
            compare(fake.notice, data.notice)
            compare(shownRows(), ["mfaEmailVerified", "mfaPhoneEntry"])
        }

        function openedDialog(name) {
            const dialog = findChild(root.widget, name)
            verify(dialog)
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function test_deleteWithOldSignInOnlyAlerts() {
            show({ phones: ["+*******1234"], signInSecondsAgo: 600 })
            mouseClick(findChild(root.widget, "mfaDisable:f-1"))
            const alert = openedDialog("mfaTooOldDialog")
            compare(alert.title, "Login is too old")
            compare(findChild(root.widget, "mfaDisableDialog").visible, false)
            alert.accept()
            tryCompare(alert, "visible", false)
            verify(fake.calls.join(",").indexOf("withdraw") < 0, fake.calls)
            compare(fake.signOuts, 0)
        }

        function test_cancelWithdrawsNothingConfirmWithdrawsAndSignsOut() {
            show({ phones: ["+*******1234"] })
            mouseClick(findChild(root.widget, "mfaDisable:f-1"))
            let dialog = openedDialog("mfaDisableDialog")
            compare(dialog.title, "Disable MFA")
            mouseClick(findChild(dialog.footer, "mfaDisableCancel"))
            tryCompare(dialog, "visible", false)
            verify(fake.calls.join(",").indexOf("withdraw") < 0, fake.calls)

            mouseClick(findChild(root.widget, "mfaDisable:f-1"))
            dialog = openedDialog("mfaDisableDialog")
            const confirm = findChild(dialog.footer, "mfaDisableConfirm")
            compare(confirm.text, "Disable")
            mouseClick(confirm)
            tryCompare(dialog, "visible", false)
            verify(fake.calls.indexOf("withdraw id-token f-1") >= 0, fake.calls)
            compare(fake.signOuts, 1)
        }

        function test_failedWithdrawalShowsTheErrorCode() {
            show({ phones: ["+*******1234"], withdrawError: "400: MFA_ENROLLMENT_NOT_FOUND" })
            mouseClick(findChild(root.widget, "mfaDisable:f-1"))
            const dialog = openedDialog("mfaDisableDialog")
            mouseClick(findChild(dialog.footer, "mfaDisableConfirm"))
            compare(fake.notice, "400: MFA_ENROLLMENT_NOT_FOUND")
            compare(fake.signOuts, 0)
        }

        function test_verificationMailAndTheRefreshThatShowsTheVerifiedAddress() {
            show({ emailVerified: false })
            mouseClick(findChild(root.widget, "mfaSendVerification"))
            verify(fake.calls.indexOf("sendEmailVerification") >= 0, fake.calls)
            fake.verifyEmailOnServer()
            fake.advance(9999)
            compare(shownRows(), ["mfaEmailNotVerified"])
            fake.advance(1)
            compare(shownRows(), ["mfaEmailVerified", "mfaPhoneEntry"])
        }

        function test_logoutOnTheTooOldCard() {
            show({ signInSecondsAgo: 600 })
            mouseClick(findChild(root.widget, "mfaLogout"))
            compare(fake.signOuts, 1)
        }

        function test_lockScreenKeepsTheSettingsInTheirBoxAndClosesThemWhenGone() {
            root.fake = servicesComponent.createObject(root, {
                phones: ["+*******1001", "+*******1002", "+*******1003", "+*******1004",
                         "+*******1005", "+*******1006", "+*******1007"] })
            const lock = lockComponent.createObject(root, { screens: root.fake })
            waitForRendering(lock)
            compare(findChild(lock, "enforceMfaTitle").text,
                    "This project requires Multi-Factor Authentication")
            const settings = findChild(lock, "enforceMfaSettings")
            compare(settings.height, 300)
            const list = findChild(settings, "mfaSettingsList")
            compare(list.height, 300)
            verify(list.contentHeight > list.height, "the list scrolls inside the box")
            verify(root.fake.pendingTimers > 0)
            lock.destroy()
            tryCompare(root.fake, "pendingTimers", 0)
        }
    }
}
