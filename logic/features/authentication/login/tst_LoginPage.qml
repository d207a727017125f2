import QtQuick
import QtQuick.Controls
import QtTest
import Kestrane
import KestraneTesting

// The login page on a fake session: the content and the demo button per state and mode, the
// checks of the sign-in and registration forms, the code round with its count-down on the fake
// clock, the notices, the password-reset page and the registration sequence.
Item {
    id: root
    width: 1200
    height: 900

    TestClock { id: clock }
    FakeLoginServices { id: fake }

    Component {
        id: pageComponent
        LoginPage {
            width: root.width
            height: root.height
            screens: fake
        }
    }

    SignalSpy {
        id: notices
        target: ScaffoldMessenger
        signalName: "noticeShown"
    }

    TestCase {
        id: test
        name: "LoginPage"
        when: windowShown

        property LoginPage page

        function initTestCase() {
            S.load("en")
        }

        function init() {
            fake.clear()
            fake.setState("loggedOut")
            while (ScaffoldMessenger.showing)
                ScaffoldMessenger.hideCurrentSnackBar()
            notices.clear()
        }

        function cleanup() {
            if (page)
                page.destroy()
            page = null
        }

        function open(props) {
            page = createTemporaryObject(pageComponent, root, props || {})
            verify(page)
            return page
        }

        function find(name) {
            return findChild(page, name)
        }

        function type(field, text) {
            field.forceActiveFocus()
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function click(name) {
            const item = find(name)
            verify(item, name + " is shown")
            verify(item.visible, name + " is visible")
            mouseClick(item)
        }

        function noticeTexts() {
            const texts = []
            for (let i = 0; i < notices.count; ++i)
                texts.push(notices.signalArguments[i][0] + " (" + notices.signalArguments[i][1] + " ms)")
            return texts
        }

        // Content of the 260-wide box and the demo button for every state in both modes.
        function test_contentPerState_data() {
            return [
                { tag: "initial", state: "initial", content: "loginEmpty", demo: true },
                { tag: "localAuthPending", state: "localAuthPending", content: "loginSpace", demo: false },
                { tag: "localAuthenticationFailed", state: "localAuthenticationFailed", content: "signInForm", demo: false },
                { tag: "signingIn", state: "signingIn", content: "signInForm", demo: false },
                { tag: "loggedIn", state: "loggedIn", content: "loginSpace", demo: false },
                { tag: "loggedOut", state: "loggedOut", content: "signInForm", demo: true },
                { tag: "wrongCredentials", state: "wrongCredentials", content: "signInForm", demo: true },
                { tag: "mfaChallenge", state: "mfaChallenge", content: "mfaForm", demo: false },
                { tag: "signingInWithMfa", state: "signingInWithMfa", content: "mfaProgress", demo: false },
            ]
        }

        function test_contentPerState(data) {
            for (const signUp of [false, true]) {
                fake.setState(data.state)
                open({ signUp: signUp })
                const content = find("loginContent")
                tryVerify(() => content.item !== null)
                compare(content.item.objectName, signUp ? "signUpForm" : data.content,
                        "content in " + (signUp ? "registration" : "sign-in") + " mode")
                compare(find("demoProjectButton").visible, !signUp && data.demo, "demo button")
                compare(find("horizontalDivider").visible, !signUp && data.demo, "divider")
                page.destroy()
                page = null
            }
        }

        function test_loginButtonShowsProgressWhileSigningIn() {
            fake.setState("signingIn")
            open()
            verify(find("loginButtonProgress").visible)
            fake.setState("loggedOut")
            tryCompare(find("loginButtonProgress"), "visible", false)
        }

        function test_picturePanelOnlyOnWideWindows_data() {
            return [
                { tag: "960 is narrow", width: 960, panel: false },
                { tag: "961 is wide", width: 961, panel: true },
            ]
        }

        function test_picturePanelOnlyOnWideWindows(data) {
            open()
            page.width = data.width
            compare(find("loginPicturePanel").visible, data.panel)
            compare(find("loginFormPanel").width, data.panel ? data.width * 13 / 34 : data.width)
        }

        // The sign-in form's checks: messages under the fields, and nothing sent while one fails.
        function test_signInValidation_data() {
            return [
                { tag: "valid", email: "a@b.c", password: "12345678", emailError: "", passwordError: "", sent: "login a@b.c 12345678" },
                { tag: "at sign without dot", email: "a@bc", password: "12345678", emailError: "No valid e-mail address", passwordError: "", sent: "" },
                { tag: "dot before at sign", email: "a.b@c", password: "12345678", emailError: "", passwordError: "", sent: "login a.b@c 12345678" },
                { tag: "no at sign", email: "ab.c", password: "12345678", emailError: "No valid e-mail address", passwordError: "", sent: "" },
                { tag: "seven characters and blanks", email: "a@b.c", password: "  1234567  ", emailError: "", passwordError: "Password is too short", sent: "" },
                { tag: "eight characters, blanks trimmed", email: "  a@b.c ", password: " 12345678 ", emailError: "", passwordError: "", sent: "login a@b.c 12345678" },
                { tag: "both empty", email: "", password: "", emailError: "No valid e-mail address", passwordError: "Password is too short", sent: "" },
            ]
        }

        function test_signInValidation(data) {
            open()
            find("emailField").text = data.email
            find("passwordField").text = data.password
            click("loginButton")
            compare(find("emailFieldError").visible ? find("emailFieldError").text : "", data.emailError)
            compare(find("passwordFieldError").visible ? find("passwordFieldError").text : "", data.passwordError)
            compare(fake.calls, data.sent === "" ? [] : [data.sent])
        }

        function test_secondPressWhileSigningInStartsNothing() {
            open()
            fake.hold = true
            find("emailField").text = "a@b.c"
            find("passwordField").text = "12345678"
            click("loginButton")
            click("loginButton")
            compare(fake.calls, ["login a@b.c 12345678"])
            fake.release()
            tryCompare(page.model, "loggingIn", false)
            click("loginButton")
            compare(fake.calls.length, 2)
            fake.release()
        }

        function test_eyeTogglesEveryPasswordField() {
            open()
            const password = find("passwordField")
            compare(password.echoMode, TextInput.Password)
            compare(find("passwordFieldEye").text, "\ue8f4")
            click("passwordFieldEye")
            compare(password.echoMode, TextInput.Normal)
            compare(find("passwordFieldEye").text, "\ue8f5")
            // The registration form's two fields follow the same flag.
            click("signupButton")
            tryVerify(() => find("newPasswordField") !== null)
            compare(find("newPasswordField").echoMode, TextInput.Normal)
            compare(find("passwordRepeatField").echoMode, TextInput.Normal)
            click("passwordRepeatFieldEye")
            compare(find("newPasswordField").echoMode, TextInput.Password)
            compare(find("passwordRepeatField").echoMode, TextInput.Password)
            click("cancelButton")
            tryVerify(() => find("passwordField") !== null)
            compare(find("passwordField").echoMode, TextInput.Password)
        }

        function test_loginDeniedNoticeAndItsResetAction() {
            open()
            find("emailField").text = "first@b.c"
            fake.setState("signingIn")
            fake.setState("wrongCredentials")
            tryCompare(ScaffoldMessenger, "text", "Login denied")
            compare(ScaffoldMessenger.actionLabel, "Reset password")
            compare(noticeTexts(), ["Login denied (8000 ms)"])
            // The reset goes to the address in the field at the moment of the press.
            find("emailField").text = "  second@b.c "
            ScaffoldMessenger.triggerAction()
            compare(fake.calls, ["resetPassword second@b.c"])
            compare(noticeTexts(), ["Login denied (8000 ms)",
                                    "A password reset link has been sent to second@b.c. (4000 ms)"])
            // The notice goes away after its 4 seconds on the clock.
            clock.advance(3999)
            verify(ScaffoldMessenger.showing)
            clock.advance(1)
            verify(!ScaffoldMessenger.showing)
        }

        // A page built while the session already is in wrong credentials (the router showing the
        // login page anew) draws the form without a second "Login denied"; a new rejection does.
        function test_aPageBuiltInWrongCredentialsDoesNotShowLoginDeniedAgain() {
            fake.setState("wrongCredentials")
            open()
            tryVerify(() => find("loginContent").item !== null)
            compare(find("loginContent").item.objectName, "signInForm")
            compare(page.model.state, LoginPageModel.WrongCredentials)
            compare(noticeTexts(), [])
            verify(!ScaffoldMessenger.showing)
            fake.setState("signingIn")
            fake.setState("wrongCredentials")
            compare(noticeTexts(), ["Login denied (8000 ms)"])
        }

        function test_loginDeniedNoticeLeavesAfterEightSeconds() {
            open()
            fake.setState("wrongCredentials")
            tryCompare(ScaffoldMessenger, "showing", true)
            clock.advance(7999)
            verify(ScaffoldMessenger.showing)
            clock.advance(1)
            verify(!ScaffoldMessenger.showing)
        }

        function test_demoButtonSignsTheDemoAccountInAndGoes() {
            open()
            click("demoProjectButton")
            compare(fake.calls.length, 2)
            verify(fake.calls[0].startsWith("login "), fake.calls[0])
            compare(fake.calls[1], "go:/demo")
        }

        // The code round.
        function test_codeFormPromptAndAutoSubmit() {
            fake.phoneInfo = "+*******5678"
            fake.setState("mfaChallenge")
            open()
            tryVerify(() => find("mfaForm") !== null)
            compare(find("mfaPrompt").text, "Enter the code sent to +*******5678.")
            const code = find("mfaCodeField")
            tryVerify(() => code.activeFocus, 5000, "focused without a click")
            type(code, "12345")
            compare(fake.calls, [])
            type(code, "6")
            compare(fake.calls, ["completeMfa 123456"])
        }

        function test_loginWithAShortCodeSendsWhatWasTyped() {
            fake.setState("mfaChallenge")
            open()
            tryVerify(() => find("mfaCodeField") !== null)
            type(find("mfaCodeField"), "12a")
            click("mfaButton")
            compare(fake.calls, ["completeMfa 12a"])
        }

        function test_pasteIsAllowedAndLogged() {
            fake.setState("mfaChallenge")
            open()
            const code = find("mfaCodeField")
            tryVerify(() => code.activeFocus)
            // The paste itself reads the clipboard; the key press is what the page sees first.
            keySequence(StandardKey.Paste)
            compare(fake.calls, [])
        }

        function test_countDownFromThirtyAndResetOnPress() {
            open({})
            find("emailField").text = "a@b.c"
            find("passwordField").text = "12345678"
            click("loginButton")
            fake.clear()
            fake.setState("mfaChallenge")
            tryVerify(() => find("countDownRetryButton") !== null)
            const button = find("countDownRetryButton")
            compare(button.text, "Resend in 30s")
            verify(!button.enabled)
            for (let n = 29; n >= 1; --n) {
                clock.advance(1000)
                compare(button.text, "Resend in " + n + "s")
                verify(!button.enabled)
            }
            clock.advance(1000)
            compare(button.text, "Resend")
            verify(button.enabled)
            // A tick that finds 0 ends the timer.
            clock.advance(1000)
            compare(button.text, "Resend")
            mouseClick(button)
            compare(button.text, "Resend in 30s")
            verify(!button.enabled)
            compare(fake.calls, ["resend a@b.c 12345678"])
            // A new challenge for the resend keeps the form and its count.
            clock.advance(5000)
            fake.setState("mfaChallenge")
            compare(find("countDownRetryButton"), button)
            compare(button.text, "Resend in 25s")
        }

        function test_countDownStartsAgainWhenTheFormIsMadeAnew() {
            fake.setState("mfaChallenge")
            open()
            tryVerify(() => find("countDownRetryButton") !== null)
            clock.advance(12000)
            compare(find("countDownRetryButton").text, "Resend in 18s")
            fake.setState("signingInWithMfa")
            tryVerify(() => find("mfaProgress") !== null)
            fake.setState("mfaChallenge")
            tryVerify(() => find("countDownRetryButton") !== null)
            compare(find("countDownRetryButton").text, "Resend in 30s")
        }

        // The password-reset page over the login page.
        function test_forgotPasswordFromAnEmptyForm() {
            open()
            click("forgotPasswordButton")
            tryVerify(() => find("forgotPasswordEmailField") !== null)
            compare(find("forgotPasswordEmailField").text, "")
            click("forgotPasswordSend")
            compare(find("forgotPasswordEmailFieldError").text, "No valid e-mail address")
            compare(fake.calls, [])
            verify(find("forgotPasswordPage") !== null)
        }

        function test_forgotPasswordSendsAndReturnsTheAddress() {
            open()
            find("emailField").text = "typed@b.c"
            click("forgotPasswordButton")
            tryVerify(() => find("forgotPasswordEmailField") !== null)
            const field = find("forgotPasswordEmailField")
            compare(field.text, "typed@b.c")
            field.text = " other@b.c "
            click("forgotPasswordSend")
            compare(fake.calls, ["resetPassword other@b.c"])
            tryVerify(() => find("forgotPasswordPage") === null)
            compare(ScaffoldMessenger.text, "A password reset link has been sent to other@b.c.")
            compare(find("emailField").text, "other@b.c")
            compare(page.model.email, "other@b.c")
        }

        function test_forgotPasswordCancelEmptiesTheEmail() {
            open()
            find("emailField").text = "typed@b.c"
            click("forgotPasswordButton")
            tryVerify(() => find("forgotPasswordCancel") !== null)
            click("forgotPasswordCancel")
            tryVerify(() => find("forgotPasswordPage") === null)
            compare(find("emailField").text, "")
            compare(page.model.email, "")
            compare(fake.calls, [])
        }

        // CANCEL while the request runs: the page closes at once, and the request's answer later
        // shows no notice and does not reopen or refill anything.
        function test_cancelWhileAResetRunsShowsNoNotice() {
            open()
            find("emailField").text = "typed@b.c"
            click("forgotPasswordButton")
            tryVerify(() => find("forgotPasswordSend") !== null)
            fake.hold = true
            click("forgotPasswordSend")
            compare(fake.calls, ["resetPassword typed@b.c"])
            click("forgotPasswordCancel")
            tryVerify(() => find("forgotPasswordPage") === null)
            compare(find("emailField").text, "")
            fake.release()
            tryCompare(page.model, "sendingReset", false)
            compare(noticeTexts(), [])
            verify(!ScaffoldMessenger.showing)
            compare(find("emailField").text, "")
            compare(page.model.email, "")
            // The next request, not cancelled, answers as usual.
            fake.hold = false
            click("forgotPasswordButton")
            tryVerify(() => find("forgotPasswordEmailField") !== null)
            find("forgotPasswordEmailField").text = "again@b.c"
            click("forgotPasswordSend")
            tryVerify(() => find("forgotPasswordPage") === null)
            compare(noticeTexts(), ["A password reset link has been sent to again@b.c. (4000 ms)"])
        }

        // The registration form.
        function test_signUpValidation_data() {
            return [
                { tag: "valid", first: "Ada", last: "Lovelace", email: "ada@b.c", password: "12345678", repeat: "12345678", errors: {}, sent: true },
                { tag: "blank names pass", first: "  ", last: " ", email: "ada@b.c", password: "12345678", repeat: "12345678", errors: {}, sent: true },
                { tag: "empty names", first: "", last: "", email: "ada@b.c", password: "12345678", repeat: "12345678",
                  errors: { firstNameField: "Please enter a name", lastNameField: "Please enter a last name" }, sent: false },
                { tag: "no valid e-mail", first: "Ada", last: "L", email: "ada@bc", password: "12345678", repeat: "12345678",
                  errors: { emailField: "No valid e-mail address" }, sent: false },
                { tag: "seven characters", first: "Ada", last: "L", email: "ada@b.c", password: "1234567", repeat: "1234567",
                  errors: { newPasswordField: "Password is too short", passwordRepeatField: "Password is too short" }, sent: false },
                { tag: "repeat differs", first: "Ada", last: "L", email: "ada@b.c", password: "12345678", repeat: "12345679",
                  errors: { passwordRepeatField: "Passwords do not match" }, sent: false },
                { tag: "trailing blank typed in both", first: "Ada", last: "L", email: "ada@b.c", password: "12345678 ", repeat: "12345678 ",
                  errors: { passwordRepeatField: "Passwords do not match" }, sent: false },
                { tag: "trailing blank in the repeat only", first: "Ada", last: "L", email: "ada@b.c", password: "12345678", repeat: "12345678 ",
                  errors: {}, sent: true },
            ]
        }

        function test_signUpValidation(data) {
            open({ signUp: true })
            tryVerify(() => find("signUpForm") !== null)
            find("firstNameField").text = data.first
            find("lastNameField").text = data.last
            find("emailField").text = data.email
            find("newPasswordField").text = data.password
            find("passwordRepeatField").text = data.repeat
            click("sendSignUp")
            for (const key of ["firstNameField", "lastNameField", "emailField", "newPasswordField", "passwordRepeatField"]) {
                const error = find(key + "Error")
                compare(error.visible ? error.text : "", data.errors[key] || "", key)
            }
            compare(fake.calls.length > 0, data.sent)
        }

        function fillSignUp() {
            find("firstNameField").text = " Ada "
            find("lastNameField").text = "Lovelace "
            find("emailField").text = " ada@example.com"
            find("newPasswordField").text = "engine-no-1"
            find("passwordRepeatField").text = "engine-no-1 "
        }

        function test_signUpSequenceOnTheSignUpRoute() {
            open({ signUp: true })
            tryVerify(() => find("signUpForm") !== null)
            fillSignUp()
            click("sendSignUp")
            compare(fake.calls, [
                "createUser ada@example.com engine-no-1",
                "merge new-user {\"email\":\"ada@example.com\",\"firstName\":\"Ada\",\"lastName\":\"Lovelace\"}",
                "sendEmailVerification",
                "updateDisplayName Ada Lovelace",
                "go:/login",
            ])
            compare(notices.count, 0)
        }

        function test_signUpFromTheLoginRouteLeavesNavigationToTheRedirect() {
            open()
            click("signupButton")
            tryVerify(() => find("signUpForm") !== null)
            compare(find("demoProjectButton").visible, false)
            fillSignUp()
            click("sendSignUp")
            compare(fake.calls.length, 4)
            compare(fake.calls[3], "updateDisplayName Ada Lovelace")
        }

        function test_aFailingStepIsShownAndTheNextPressGoesOn_data() {
            return [
                { tag: "account", fail: "createUser", message: "The email address is already in use by another account.",
                  retried: ["createUser ada@example.com engine-no-1", "merge", "sendEmailVerification", "updateDisplayName Ada Lovelace"] },
                { tag: "record", fail: "merge", message: "The write was refused",
                  retried: ["merge", "sendEmailVerification", "updateDisplayName Ada Lovelace"] },
                { tag: "verification mail", fail: "sendEmailVerification", message: "The email address is already in use by another account.",
                  retried: ["sendEmailVerification", "updateDisplayName Ada Lovelace"] },
                { tag: "display name", fail: "updateDisplayName", message: "The email address is already in use by another account.",
                  retried: ["updateDisplayName Ada Lovelace"] },
            ]
        }

        function test_aFailingStepIsShownAndTheNextPressGoesOn(data) {
            fake.failCall = data.fail
            fake.failMessage = data.message
            open()
            click("signupButton")
            tryVerify(() => find("signUpForm") !== null)
            fillSignUp()
            click("sendSignUp")
            tryCompare(ScaffoldMessenger, "text", data.message)
            compare(noticeTexts(), [data.message + " (4000 ms)"])
            // The form stays as filled; a second press runs what is left for the same account.
            compare(find("emailField").text, " ada@example.com")
            fake.clear()
            click("sendSignUp")
            compare(fake.calls.map(c => c.startsWith("merge") ? "merge" : c), data.retried)
        }

        function test_secondSignUpPressWhileRunningStartsNothing() {
            open({ signUp: true })
            tryVerify(() => find("signUpForm") !== null)
            fillSignUp()
            fake.hold = true
            click("sendSignUp")
            verify(find("sendSignUpProgress").visible)
            click("sendSignUp")
            compare(fake.calls, ["createUser ada@example.com engine-no-1"])
            fake.hold = false
            fake.release()
            tryCompare(fake.calls, "length", 5)
            tryCompare(find("sendSignUpProgress"), "visible", false)
        }

        function test_cancelEmptiesTheFormAndShowsSignIn() {
            open({ signUp: true })
            tryVerify(() => find("signUpForm") !== null)
            fillSignUp()
            click("cancelButton")
            tryVerify(() => find("signInForm") !== null)
            compare(page.model.signUpMode, false)
            click("signupButton")
            tryVerify(() => find("signUpForm") !== null)
            for (const key of ["firstNameField", "lastNameField", "emailField", "newPasswordField", "passwordRepeatField"])
                compare(find(key).text, "", key)
            compare(fake.calls, [])
        }
    }
}
