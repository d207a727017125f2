import QtQuick
import QtQuick.Controls
import QtTest
import Kestrane
import KestraneTesting

// The password change on a fake account client: the checks of its fields, the steps in order,
// a refused step and a new password with blanks around it.
Item {
    id: root
    width: 600
    height: 500

    TestClock { id: clock }
    FakeLoginServices { id: fake }

    Component {
        id: formComponent
        ChangePassword {
            width: 400
            screens: fake
        }
    }

    SignalSpy {
        id: notices
        target: ScaffoldMessenger
        signalName: "noticeShown"
    }

    TestCase {
        name: "ChangePassword"
        when: windowShown

        property ChangePassword form

        function initTestCase() {
            S.load("en")
        }

        function init() {
            fake.clear()
            while (ScaffoldMessenger.showing)
                ScaffoldMessenger.hideCurrentSnackBar()
            notices.clear()
            form = createTemporaryObject(formComponent, root)
            verify(form)
        }

        function find(name) {
            return findChild(form, name)
        }

        function fill(current, newPassword, repeat) {
            find("currentPasswordField").text = current
            find("changeNewPasswordField").text = newPassword
            find("repeatPassword").text = repeat
            mouseClick(find("changePasswordButton"))
        }

        function error(key) {
            const label = find(key + "Error")
            return label.visible ? label.text : ""
        }

        function test_validation_data() {
            return [
                { tag: "valid", current: "old-secret", new: "new-secret", repeat: "new-secret", newError: "", repeatError: "", sent: true },
                { tag: "seven characters", current: "old-secret", new: "1234567", repeat: "1234567",
                  newError: "Password is too short", repeatError: "Password is too short", sent: false },
                { tag: "repeat with a trailing blank", current: "old-secret", new: "new-secret", repeat: "new-secret ",
                  newError: "", repeatError: "Passwords don't match", sent: false },
                { tag: "new password with blanks around it", current: "old-secret", new: " new-secret ", repeat: " new-secret ",
                  newError: "The password must not begin or end with a blank", repeatError: "", sent: false },
                { tag: "new password ending in a blank", current: "old-secret", new: "new-secret ", repeat: "new-secret ",
                  newError: "The password must not begin or end with a blank", repeatError: "", sent: false },
                { tag: "inner blank is kept", current: "old-secret", new: "new secret", repeat: "new secret", newError: "", repeatError: "", sent: true },
            ]
        }

        function test_validation(data) {
            fill(data.current, data.new, data.repeat)
            compare(error("changeNewPasswordField"), data.newError)
            compare(error("repeatPassword"), data.repeatError)
            compare(fake.calls.length > 0, data.sent)
        }

        function test_labelsAreFixedEnglishTexts() {
            S.load("de")
            tryCompare(S, "login_retype_password", "Kennwort erneut eingeben")
            compare(findChild(form, "changePasswordButton").text, "Change password")
            S.load("en")
        }

        function test_stepsInOrderAndTheNotice() {
            fill("old-secret", "new secret", "new secret")
            compare(fake.calls, [
                "reauthenticate ada@example.com old-secret",
                "updatePassword new secret",
                "merge new-user {\"needsToChangePassword\":false}",
            ])
            compare(ScaffoldMessenger.text, "Password updated")
            compare(notices.signalArguments[0][1], 4000)
            // The fields stay filled.
            compare(find("changeNewPasswordField").text, "new secret")
        }

        function test_aRefusedStepShowsTheServiceMessageAndWritesNothing_data() {
            return [
                { tag: "wrong current password", fail: "reauthenticate", message: "The password is invalid or the user does not have a password.",
                  calls: ["reauthenticate ada@example.com old-secret"] },
                { tag: "new password refused", fail: "updatePassword", message: "Password should be at least 6 characters",
                  calls: ["reauthenticate ada@example.com old-secret", "updatePassword new-secret"] },
                { tag: "record not written", fail: "merge", message: "The write was refused",
                  calls: ["reauthenticate ada@example.com old-secret", "updatePassword new-secret", "merge"] },
            ]
        }

        function test_aRefusedStepShowsTheServiceMessageAndWritesNothing(data) {
            fake.failCall = data.fail
            fake.failMessage = data.message
            fill("old-secret", "new-secret", "new-secret")
            compare(fake.calls.map(c => c.startsWith("merge") ? "merge" : c), data.calls)
            compare(ScaffoldMessenger.text, data.message)
            verify(ScaffoldMessenger.text !== "Password updated")
        }

        function test_secondPressWhileSavingStartsNothing() {
            fake.hold = true
            fill("old-secret", "new-secret", "new-secret")
            mouseClick(find("changePasswordButton"))
            compare(fake.calls, ["reauthenticate ada@example.com old-secret"])
            fake.hold = false
            fake.release()
            tryCompare(fake.calls, "length", 3)
        }
    }
}
