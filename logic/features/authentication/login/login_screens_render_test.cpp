// The sign-in screens loaded from the module into a real window, on a fake session, in English
// and German: no QML warnings, the parts that matter are there and in their places, and the
// picture is not empty. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "async/testing/case_name.h"
#include "features/authentication/login/change_password_model.h"
#include "features/authentication/login/login_page_model.h"
#include "features/authentication/login/testing/fake_login_services.h"
#include "features/authentication/scaffold_messenger.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "utils/testing/scene_windows.h"
#include "utils/testing/stepped_animations.h"

#include <QCoreApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace kestrane::authentication::login
{
namespace
{

// Renders one screen per table row and checks which named items are visible. A row's language,
// state and route set up the fake services and the models; its name chooses the QML body and the
// action played on the page, such as filling fields or pressing a button. The scene is settled
// before and after that action, so the checks and the picture see finished animations. Language,
// animation stepping and the root messenger are shared between cases, so the fixture and the test
// set them up and put them back.
QQuickItem *findVisible(QQuickItem *root, const QString &name)
{
    return test_support::SceneWindows::find(root, name);
}

// The name does more than label the case: its prefix selects the body and the action in the test,
// and it names the picture. A row with an unknown prefix shows the login page and plays no action.
// The state is the one the fake session has when the page is created.
struct LoginRenderCase {
    const char *name;
    int width;
    int height;
    const char *state;
    bool signUp;
    const char *locale;
    // Visible items the picture must hold.
    std::vector<const char *> parts;
    // Visible items it must not hold.
    std::vector<const char *> absent;
};

class LoginScreensRender : public ::testing::TestWithParam<LoginRenderCase>
{
protected:
    // Stepping is installed once for the suite, before the first window exists, and removed after
    // the last case so that later suites get ordinary animations.
    static void SetUpTestSuite() { test_support::SteppedAnimations::install(); }
    static void TearDownTestSuite() { test_support::SteppedAnimations::uninstall(); }

    static void settle() { test_support::SteppedAnimations::settle(60); }

    void SetUp() override
    {
        // The root messenger outlives a case, so a notice from a denied sign-in would otherwise
        // appear in the next picture. Hiding one notice may bring up another that was waiting,
        // hence the loop.
        while (rootScaffoldMessengerKey().showing())
            rootScaffoldMessengerKey().hideCurrentSnackBar();
    }

    // Turns the event loop until the texts are loaded, so a page created afterwards has the
    // requested language from the start.
    void load(const char *locale)
    {
        auto loading = l10n::S::load(intl::LocaleId(QString::fromLatin1(locale)));
        while (!loading.isReady())
            QCoreApplication::processEvents();
    }

    // Puts the body into a small QML document and hands the models over as properties. Both
    // pointers are read at the call, so the models must exist by then. RootNotices comes after the
    // body and is therefore painted above it.
    std::unique_ptr<QQuickWindow> show(const QSize &size, const QString &body)
    {
        return scene.show(size,
            QStringLiteral("property QtObject pageModel\n"
                           "property QtObject changeModel\n%1\n"
                           "RootNotices {}")
                .arg(body),
            { { QStringLiteral("pageModel"), QVariant::fromValue<QObject *>(model.get()) },
                { QStringLiteral("changeModel"), QVariant::fromValue<QObject *>(change.get()) } },
            QUrl(QStringLiteral("qrc:/test/LoginShot.qml")));
    }

    void shoot(QQuickWindow &window, const QString &name) { scene.shoot(window, name); }

    test_support::SceneWindows scene { 60 };
    // Refers to the list held by scene, which is why scene is declared first.
    const QStringList &warnings = scene.warnings();
    // One object plays the session, the account client and the navigator, so the test steers them
    // from a single place.
    std::shared_ptr<test_support::FakeLoginServices> fake
        = std::make_shared<test_support::FakeLoginServices>();
    std::unique_ptr<LoginPageModel> model;
    std::unique_ptr<ChangePasswordModel> change;
};

TEST_P(LoginScreensRender, Screen)
{
    const LoginRenderCase &c = GetParam();
    load(c.locale);
    fake->setState(QString::fromLatin1(c.state));
    LoginPageModel::Sources sources;
    sources.session = fake;
    sources.accounts = fake;
    sources.navigator = fake;
    model = std::make_unique<LoginPageModel>(sources);
    model->setSignUpRoute(c.signUp);
    change = std::make_unique<ChangePasswordModel>(fake, nullptr);

    const QString name = QString::fromLatin1(c.name);
    QString body;
    // The prefix match lets the language variants of a screen share one body: "change_password_en"
    // and "change_password_de" both get the form in a pane 420 wide, while other names get the
    // login page filling the window.
    if (name.startsWith(QLatin1String("change_password")))
        body = QStringLiteral("Pane { anchors.centerIn: parent; width: 420\n"
                              "ChangePassword { width: parent.width; screens: AppRoot.screens;"
                              " model: window.changeModel } }");
    else
        body = QStringLiteral(
            "LoginPage { id: loginPage; objectName: \"page\"; anchors.fill: parent;"
            " model: window.pageModel; signUp: %1 }")
                   .arg(c.signUp ? QStringLiteral("true") : QStringLiteral("false"));
    auto window = show({ c.width, c.height }, body);
    ASSERT_TRUE(window);
    settle();
    QQuickItem *root = window->contentItem();

    // What each picture shows beyond the state.
    if (name.startsWith(QLatin1String("login_denied"))) {
        // The denial is played as a change of state on a page that is already up, so the rows for
        // it start in loggedOut and the notice arises from the transition.
        model->setEmail(QStringLiteral("ada@example.com"));
        fake->setState(QStringLiteral("signingIn"));
        fake->setState(QStringLiteral("wrongCredentials"));
    } else if (name.startsWith(QLatin1String("sign_in"))) {
        // "signing_in_en" does not begin with "sign_in", so it matches no branch and is shown as
        // loaded.
        QQmlProperty::write(findVisible(root, QStringLiteral("emailField")), QStringLiteral("text"),
            QStringLiteral("ada@example.com"));
    } else if (name.startsWith(QLatin1String("sign_up_errors"))) {
        // The first name is valid, the address lacks a top-level domain, the password has five
        // characters, and last name and repetition stay empty. Pressing the button should thus
        // mark four fields and spare the first name, as the German row demands.
        QQmlProperty::write(findVisible(root, QStringLiteral("firstNameField")),
            QStringLiteral("text"), QStringLiteral("Ada"));
        QQmlProperty::write(findVisible(root, QStringLiteral("emailField")), QStringLiteral("text"),
            QStringLiteral("ada@example"));
        QQmlProperty::write(findVisible(root, QStringLiteral("newPasswordField")),
            QStringLiteral("text"), QStringLiteral("short"));
        // Emits the button's signal directly, so the outcome does not depend on where the layout
        // puts the button.
        QMetaObject::invokeMethod(findVisible(root, QStringLiteral("sendSignUp")), "clicked");
    } else if (name.startsWith(QLatin1String("forgot_password"))) {
        model->setEmail(QStringLiteral("ada@example.com"));
        QMetaObject::invokeMethod(
            findVisible(root, QStringLiteral("forgotPasswordButton")), "clicked");
    } else if (name.startsWith(QLatin1String("change_password"))) {
        // The new password has a space at both ends, and the English row expects an error at that
        // field for it.
        QQmlProperty::write(findVisible(root, QStringLiteral("changeNewPasswordField")),
            QStringLiteral("text"), QStringLiteral(" padded-secret "));
        QMetaObject::invokeMethod(
            findVisible(root, QStringLiteral("changePasswordButton")), "clicked");
    }
    settle();

    // Failed expectations do not stop the loop, so one run names every missing part along with its
    // case.
    for (const char *part : c.parts)
        EXPECT_TRUE(findVisible(root, QString::fromLatin1(part))) << c.name << ": " << part;
    for (const char *part : c.absent)
        EXPECT_FALSE(findVisible(root, QString::fromLatin1(part))) << c.name << ": " << part;
    // The picture is taken before the warnings are checked, so a warning raised while drawing
    // fails the case too.
    shoot(*window, name);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    // The window is closed before the language goes back to English, so no live page has to follow
    // the change. The reset itself keeps a German case from affecting tests that run later in the
    // process.
    window.reset();
    load("en");
}

// A row lists the items that tell its screen apart, not its full content. The two widths show the
// idea: at 1280 the picture panel must be visible, at 800 it must be gone.
const LoginRenderCase kCases[] = {
    { "sign_in_wide_en", 1280, 800, "loggedOut", false, "en",
        { "loginPicturePanel", "emailField", "passwordField", "loginButton", "signupButton",
            "forgotPasswordButton", "demoProjectButton" },
        {} },
    { "sign_in_wide_de", 1280, 800, "loggedOut", false, "de",
        { "loginPicturePanel", "emailField", "demoProjectButton" }, {} },
    { "sign_in_narrow_en", 800, 800, "loggedOut", false, "en", { "emailField" },
        { "loginPicturePanel" } },
    { "signing_in_en", 1280, 800, "signingIn", false, "en", { "loginButtonProgress" },
        { "demoProjectButton" } },
    { "login_denied_en", 1280, 800, "loggedOut", false, "en", { "rootNotice", "rootNoticeAction" },
        {} },
    { "login_denied_de", 1280, 800, "loggedOut", false, "de", { "rootNotice", "rootNoticeAction" },
        {} },
    { "mfa_code_en", 1280, 800, "mfaChallenge", false, "en",
        { "mfaPrompt", "mfaCodeField", "countDownRetryButton", "mfaButton" },
        { "demoProjectButton" } },
    { "mfa_code_de", 1280, 800, "mfaChallenge", false, "de",
        { "mfaPrompt", "countDownRetryButton", "mfaButton" }, {} },
    { "mfa_progress_en", 1280, 800, "signingInWithMfa", false, "en", { "mfaProgress" }, {} },
    { "sign_up_en", 1280, 900, "loggedOut", true, "en",
        { "firstNameField", "lastNameField", "emailField", "newPasswordField",
            "passwordRepeatField", "cancelButton", "sendSignUp" },
        { "demoProjectButton", "loginButton" } },
    { "sign_up_errors_de", 1280, 900, "loggedOut", true, "de",
        { "lastNameFieldError", "emailFieldError", "newPasswordFieldError",
            "passwordRepeatFieldError" },
        { "firstNameFieldError" } },
    { "sign_up_errors_en", 1280, 900, "loggedOut", true, "en",
        { "lastNameFieldError", "emailFieldError" }, {} },
    { "forgot_password_en", 1280, 800, "loggedOut", false, "en",
        { "forgotPasswordPage", "forgotPasswordEmailField", "forgotPasswordSend",
            "forgotPasswordCancel" },
        {} },
    { "forgot_password_de", 1280, 800, "loggedOut", false, "de", { "forgotPasswordPage" }, {} },
    { "change_password_en", 800, 500, "loggedIn", false, "en",
        { "currentPasswordField", "changeNewPasswordFieldError", "repeatPassword",
            "changePasswordButton" },
        {} },
    { "change_password_de", 800, 500, "loggedIn", false, "de", { "changePasswordButton" }, {} },
};

INSTANTIATE_TEST_SUITE_P(
    Screens, LoginScreensRender, ::testing::ValuesIn(kCases), test_support::CaseName());

} // namespace
} // namespace kestrane::authentication::login
