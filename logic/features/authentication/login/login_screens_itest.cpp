// The sign-in screens against kestrane-cloud and the document store emulator, driven through the
// real QML pages with the real session state holder and authentication facade: registration,
// sign-in, a wrong password with "Login denied", the code round of an account with a second
// factor, the password-reset request and the password change.

#include "app/app_root.h"
#include "async/stream.h"
#include "async/tasks.h"
#include "channels/method_channel.h"
#include "features/authentication/auth_facade.h"
#include "features/authentication/login/change_password_model.h"
#include "features/authentication/login/login_page_model.h"
#include "features/authentication/login_cubit.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/authentication/testing/session_fakes.h"
#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/functions/firebase_functions.h"
#include "firebase/messaging/firebase_messaging.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "logging/logger.h"
#include "repositories/database_repository.h"
#include "utils/testing/english_texts.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrane::authentication::login
{
namespace
{

using test_support::LocalStack;

// Drives a QML page with synthetic keys and clicks and watches what comes back. Input runs from
// the page through LoginPageModel and CubitLoginSession to the cubit, which works on the facade
// and database built in SetUp; results return as session states, notices and navigator locations,
// and the tests poll for them with until. Accounts that must exist beforehand are made directly at
// the stack by newAccount, and their records are written and read through a second store client. A
// page has to be shown before item, type or click is used, because these search the current page.
class RecordingNavigator : public navigation::INavigator
{
public:
    void go(const QString &location) override { locations << location; }
    QStringList locations;
};

// Searches depth first and returns the first match, the root itself included. An item counts only
// while it is effectively visible, so one inside a hidden parent is passed over even if its name
// fits. A null root gives null, which lets callers poll before a page exists.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// What the application logged during the test, for the message of a failure.
class LogLines : public logging::Appender
{
public:
    void append(const logging::LogRecord &record) override
    {
        lines << record.loggerName + QStringLiteral(": ") + record.message;
    }
    QStringList lines;
};

// Keeps the event loop turning while it polls, because the replies, the session and the QML page
// advance on that loop. The condition is tried repeatedly, so it must be cheap and harmless to
// repeat. Thirty seconds is the limit for a wait that fails, not a delay for one that succeeds.
bool until(const std::function<bool()> &done)
{
    return test_support::processEventsUntil(done, std::chrono::seconds(30));
}

class LoginScreens : public ::testing::Test
{
protected:
    // Builds from the outside in: the cloud app first, then the clients that take it by reference,
    // then the facade over them, and last the cubit that refers to nearly everything before it. A
    // failed assertion returns early and leaves the later pointers empty, which TearDown has to
    // allow for.
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        logging::Logger::root().addAppender(logLines);
        QString error;
        ASSERT_TRUE(test_support::loadLocalStack(&error)) << error.toStdString();
        const LocalStack &stack = LocalStack::get();
        cloud.emplace(QStringLiteral("test"));
        test_support::loadEnglishTexts();

        firebase::MessagingOptions m;
        m.relayHost = stack.cloudUrl().authority();
        m.pollSeconds = 1;
        messaging = std::make_unique<firebase::FirebaseMessaging>(*cloud->app, m);
        messagingClient = std::make_unique<FirebaseMessagingClient>(messaging.get());
        firebase::FunctionsOptions f
            = firebase::FunctionsOptions::forApp(*cloud->app, QStringLiteral("europe-west1"));
        f.tokenProvider = []() -> QCoro::Task<QString> { co_return QString(); };
        functions = std::make_unique<firebase::FirebaseFunctions>(*cloud->app, f);

        FirebaseAuthFacade::Dependencies deps;
        deps.auth = cloud->auth.get();
        GcloudApiOptions g = GcloudApiOptions::fromSettings();
        g.apiKey = QStringLiteral("test");
        deps.gcloud = g;
        deps.messaging = messagingClient.get();
        deps.callFunction = callFunctionsOf(*functions);
        deps.platform = app::TargetPlatform::MacOS;
        facade = std::make_unique<FirebaseAuthFacade>(std::move(deps));

        // This client takes its token from the signed-in user, so what the application reads and
        // writes goes out under that user's identity, unlike the client of accountsAsOwner.
        db = std::make_unique<firebase::Firestore>(
            test_support::emulatorOptions(stack.projectId()), cloud->auth->tokenProvider());
        database = std::make_unique<repositories::DatabaseRepository>(*db);
        currentProject = std::make_unique<change_notifiers::CurrentProject>(projects);

        messenger.setMounted(true);
        LoginCubit::Environment env
            = test_support::testLoginEnvironment(messenger, switches, QStringLiteral("demo-uid"));
        // The first identity event comes on the next turn of the event loop: a test may set
        // readVault before.
        readVault = env.readVault;
        // The lambda looks up the member when it is called, not now. A test can therefore assign
        // its own readVault after SetUp, although env has been moved into the cubit by then.
        // Without an assignment the call reaches the reader saved from the test environment.
        env.readVault = [this] { return readVault(); };
        cubit = std::make_unique<LoginCubit>(currentUser, *currentProject, currentCompany, *facade,
            *database, companies, messagingRepository, localAuth, std::move(env));

        firebase::Firestore *store = db.get();
        // The account client gets its way to the store as a callback. Path and fields are taken by
        // value, so they live in the coroutine while the write is pending, and the merge leaves
        // fields of the record that are not named untouched. The captured pointer stays good
        // because db is declared before accounts and so outlives it.
        accounts = std::make_shared<FirebaseAccountClient>(
            cloud->auth.get(), [store](QString path, QVariantMap fields) -> QCoro::Task<void> {
                auto writing = store->document(path).set(fields, firebase::SetOption::Merge);
                co_await std::move(writing);
            });
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Collects the text of the notices as they are shown. The messenger tells what is current,
        // while this list keeps earlier texts too, until a test clears it.
        QObject::connect(&messenger, &ScaffoldMessenger::noticeShown,
            [this](const QString &text, int) { notices << text; });
    }

    // Takes things down against the direction of use: the window with its page, then the model the
    // page binds to, then the session behind the model. The cubit may be missing if SetUp stopped
    // early. A user who is still signed in is logged out while the services exist, and the cubit
    // is closed after that.
    void TearDown() override
    {
        logging::Logger::root().removeAppender(logLines);
        window.reset();
        model.reset();
        if (cubit) {
            if (cloud && cloud->auth->currentUser())
                test_support::wait(cubit->logout());
            cubit->close();
        }
    }

    // The login page in a window of its own, for the route "/login" or "/signUp".
    void showLoginPage(bool signUpRoute)
    {
        // The old page goes before its model is replaced further down; otherwise its bindings
        // would be left on a deleted model.
        window.reset();
        LoginPageModel::Sources sources;
        sources.session = std::make_shared<CubitLoginSession>(*cubit);
        sources.accounts = accounts;
        sources.navigator = navigator;
        sources.messenger = &messenger;
        model = std::make_unique<LoginPageModel>(sources);
        show(QStringLiteral("qrc:/qt/qml/Kestrane/features/authentication/login/LoginPage.qml"),
            { { QStringLiteral("model"), QVariant::fromValue<QObject *>(model.get()) },
                { QStringLiteral("signUp"), signUpRoute } });
    }

    // Loads a page from the given address and makes it the one that item, type and click work on.
    // The initial properties are set during creation, so bindings see the model from their first
    // evaluation. An assertion that fails here leaves only this helper, and the calling test runs
    // on with the failure recorded.
    void show(const QString &url, const QVariantMap &properties)
    {
        QQmlComponent component(&engine, QUrl(url));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // Assigning the new window deletes the former one together with the page it owned.
        window = std::make_unique<QQuickWindow>();
        window->resize(1100, 900);
        QObject *object = component.createWithInitialProperties(properties);
        ASSERT_TRUE(object) << component.errorString().toStdString();
        page = qobject_cast<QQuickItem *>(object);
        // This sets the visual parent, which makes the page part of the scene but does not own it.
        // The size is copied once, so page and window share one coordinate system from the origin,
        // and click depends on that.
        page->setParentItem(window->contentItem());
        page->setSize(window->size());
        QQmlEngine::setObjectOwnership(page, QQmlEngine::JavaScriptOwnership);
        // The QObject parent is what ties the page's lifetime to the window: the engine does not
        // collect an object that has a parent, and deleting the window deletes the page.
        page->setParent(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Waits for the item to appear, so a caller need not know whether the page has already
    // switched its form. After the time limit it records a failure and returns null; the failure
    // does not stop the caller, which has to check the pointer before using it.
    QQuickItem *item(const QString &name)
    {
        QQuickItem *found = nullptr;
        until([&] { return (found = findItem(page, name)) != nullptr; });
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    // Types into the field as a person would: a click into it, then the keys.
    void type(const QString &field, const QString &text, bool keepsText = true)
    {
        QQuickItem *input = item(field);
        ASSERT_TRUE(input);
        // Empties the field first, so a second call replaces the text instead of adding to it. The
        // form can then be filled again after a refused attempt.
        QQmlProperty::write(input, QStringLiteral("text"), QString());
        // The window passes keys to the item with active focus, so this has to come before the
        // first key.
        input->forceActiveFocus();
        // Sends a press and a release for one character at a time, so handlers that react to
        // single keys run as they would for a user. The conversion yields zero for a character
        // outside Latin-1, which limits the text a test can type.
        for (const QChar ch : text)
            QTest::keyClick(window.get(), ch.toLatin1());
        // Callers pass false where the page may clear or remove the field in answer to the last
        // key, as with the code field; reading the text back would then say nothing about the
        // typing.
        if (keepsText)
            EXPECT_EQ(QQmlProperty::read(input, QStringLiteral("text")).toString(), text);
    }

    // Clicks at a position instead of calling the button, so the click lands on whatever lies on
    // top there. The centre is taken in the button's own coordinates and mapped to the scene: a
    // button of 100 by 40 placed at (300, 500) is clicked at (350, 520).
    void click(const QString &name)
    {
        QQuickItem *button = item(name);
        ASSERT_TRUE(button);
        const QPointF centre
            = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    bool isState(const QString &name) { return stateName(cubit->state()) == name; }

    // Waits for the session state; a failure names the state it stopped in and the notices shown.
    ::testing::AssertionResult reaches(const QString &name)
    {
        if (until([&] { return isState(name); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "the session stayed in " << stateName(cubit->state()).toStdString()
            << " instead of " << name.toStdString() << "; notices: "
            << notices.join(QStringLiteral(" | ")).toStdString() << "; log:\n"
            << logLines->lines.join(QLatin1Char('\n')).toStdString();
    }

    // Needs the sign-in form on the page and returns right after the click. The caller waits for
    // the outcome with reaches, as it may be loggedIn, wrongCredentials or mfaChallenge.
    void signIn(const QString &email, const QString &password)
    {
        type(QStringLiteral("emailField"), email);
        type(QStringLiteral("passwordField"), password);
        click(QStringLiteral("loginButton"));
    }

    // Waits for the logout call and then for the session state as well. The page is left as it is;
    // the tests open a new one afterwards.
    void signOut()
    {
        test_support::wait(cubit->logout());
        ASSERT_TRUE(reaches(QStringLiteral("loggedOut")));
    }

    // Creates the account at the service without going through the application, so the session
    // under test stays signed out. The address is confirmed, the user record is written, and the
    // unique address keeps the account apart from those of other tests.
    QString newAccount(const QString &password)
    {
        const QString email = LocalStack::uniqueEmail(QStringLiteral("login"));
        const LocalStack::Answer answer = LocalStack::get().signUp(email, password);
        EXPECT_EQ(answer.status, 200);
        LocalStack::get().verifyEmail(answer.body.value(QStringLiteral("idToken")).toString());
        // The record that the registration writes.
        const QString uid = answer.body.value(QStringLiteral("localId")).toString();
        test_support::wait(accountsAsOwner()
                               .document(QStringLiteral("users/") + uid)
                               .set({ { QStringLiteral("email"), email } }));
        return email;
    }

    // The emulator accepts the bearer token "owner" as an administrator, so this client passes the
    // access rules that bind a signed-in user. It is created on first use and kept for the rest of
    // the test.
    firebase::Firestore &accountsAsOwner()
    {
        if (!owner)
            owner = std::make_unique<firebase::Firestore>(
                test_support::emulatorOptions(LocalStack::get().projectId()),
                firebase::fixedToken(QStringLiteral("owner")));
        return *owner;
    }

    // Asks the emulator which mails it would have sent to the address and returns their kinds, for
    // instance VERIFY_EMAIL after a registration and PASSWORD_RESET after a reset request. Case is
    // ignored because the service may store the address in lower case. An answer without the list
    // gives an empty result.
    QStringList oobRequests(const QString &email)
    {
        const LocalStack::Answer answer = LocalStack::get().get(
            QStringLiteral("/emulator/v1/projects/%1/oobCodes").arg(LocalStack::get().projectId()));
        QStringList types;
        for (const QJsonValue &code : answer.body.value(QStringLiteral("oobCodes")).toArray())
            if (code[QStringLiteral("email")].toString().compare(email, Qt::CaseInsensitive) == 0)
                types << code[QStringLiteral("requestType")].toString();
        return types;
    }

    std::shared_ptr<LogLines> logLines = std::make_shared<LogLines>();
    // Members are destroyed in reverse order of declaration, and the order here follows from that:
    // the cubit goes before the facade, the database and the notifiers it refers to, and the cloud
    // app outlasts the clients built on it.
    std::optional<test_support::CloudApp> cloud;
    std::unique_ptr<firebase::FirebaseMessaging> messaging;
    std::unique_ptr<FirebaseMessagingClient> messagingClient;
    std::unique_ptr<firebase::FirebaseFunctions> functions;
    std::unique_ptr<FirebaseAuthFacade> facade;
    std::unique_ptr<firebase::Firestore> db;
    std::unique_ptr<firebase::Firestore> owner;
    std::unique_ptr<repositories::DatabaseRepository> database;
    test_support::FakeCompaniesRepository companies;
    test_support::FakeMessagingRepository messagingRepository;
    test_support::EmptyProjectsRepository projects;
    test_support::FakeCollectionSwitches switches;
    test_support::ScriptedLocalAuthFacade localAuth;
    change_notifiers::CurrentUser currentUser;
    std::unique_ptr<change_notifiers::CurrentProject> currentProject;
    change_notifiers::CurrentCompany currentCompany { company::Company {} };
    ScaffoldMessenger messenger { nullptr };
    QStringList notices;
    std::unique_ptr<LoginCubit> cubit;
    std::function<QCoro::Task<QMap<QString, QString>>()> readVault; // the saved credentials
    std::shared_ptr<FirebaseAccountClient> accounts;
    std::shared_ptr<RecordingNavigator> navigator = std::make_shared<RecordingNavigator>();
    // Declared before model and window, so the window and its QML objects are gone before the
    // engine that created them.
    QQmlEngine engine;
    std::unique_ptr<LoginPageModel> model;
    std::unique_ptr<QQuickWindow> window;
    // Borrowed: the window owns the page, so the pointer is good only until the window is reset or
    // replaced.
    QQuickItem *page = nullptr;
};

// At start-up nobody is signed in: the page comes up with its form while the saved credentials
// are still being read, and the sign-in with them follows when the store answers.
TEST_F(LoginScreens, TheLoginPageComesFirstAndTheSavedSignInFollowsWhenTheStoreAnswers)
{
    // The store answers when the test says.
    async::StreamController<QMap<QString, QString>> store;
    int reads = 0;
    readVault = [&]() -> QCoro::Task<QMap<QString, QString>> {
        ++reads;
        auto answer = async::firstValue(store.stream());
        co_return co_await std::move(answer);
    };
    // Creating the account turns the event loop, so the session may begin reading the saved
    // credentials here already. That is why readVault is replaced above this line.
    const QString email = newAccount(QStringLiteral("saved-secret"));
    showLoginPage(false);

    ASSERT_TRUE(item(QStringLiteral("signInForm")));
    ASSERT_TRUE(item(QStringLiteral("loginButton")));
    // Makes sure the read is under way before the form is judged; otherwise the two checks that
    // follow could pass simply because nothing had started yet.
    ASSERT_TRUE(until([&] { return reads == 1; }));
    EXPECT_TRUE(isState(QStringLiteral("loggedOut"))) << stateName(cubit->state()).toStdString();
    EXPECT_FALSE(cloud->auth->currentUser());

    // The saved address goes under "acct" and the password under "spwd", the keys from which the
    // session takes them.
    store.add({ { QStringLiteral("acct"), email },
        { QStringLiteral("spwd"), QStringLiteral("saved-secret") } });
    ASSERT_TRUE(reaches(QStringLiteral("loggedIn")));
    ASSERT_TRUE(cloud->auth->currentUser());
    EXPECT_EQ(cloud->auth->currentUser()->email.toLower(), email.toLower());
    // The sign-in sends a new identity event through the session, and that must not cause a second
    // read.
    EXPECT_EQ(reads, 1);
}

TEST_F(LoginScreens, RegistrationThenSignInAndAWrongPassword)
{
    const QString email = LocalStack::uniqueEmail(QStringLiteral("newcomer"));
    showLoginPage(true);
    type(QStringLiteral("firstNameField"), QStringLiteral("Ada"));
    // The trailing space is typed on purpose of the checks below: record and display name are
    // expected without it, giving "Ada Lovelace" with a single space between the parts.
    type(QStringLiteral("lastNameField"), QStringLiteral("Lovelace "));
    type(QStringLiteral("emailField"), email);
    type(QStringLiteral("newPasswordField"), QStringLiteral("engine-no-1"));
    type(QStringLiteral("passwordRepeatField"), QStringLiteral("engine-no-1"));
    click(QStringLiteral("sendSignUp"));

    // The new user is signed in, the record is written, the session follows it, and the page
    // sends the user on from "/signUp".
    ASSERT_TRUE(until([&] {
        // Comparing the whole list also shows that the page navigated once and to no other place.
        return navigator->locations == QStringList { QStringLiteral("/login") };
    })) << notices.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(reaches(QStringLiteral("loggedIn")));
    EXPECT_EQ(currentUser.value().firstName, QStringLiteral("Ada"));
    EXPECT_EQ(currentUser.value().lastName, QStringLiteral("Lovelace"));
    EXPECT_EQ(currentUser.value().email, email);
    ASSERT_TRUE(cloud->auth->currentUser());
    EXPECT_EQ(cloud->auth->currentUser()->displayName, QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(oobRequests(email).contains(QStringLiteral("VERIFY_EMAIL")));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();

    // Signing in again through the sign-in form.
    signOut();
    showLoginPage(false);
    signIn(email, QStringLiteral("engine-no-1"));
    ASSERT_TRUE(reaches(QStringLiteral("loggedIn")));

    // A wrong password: "Login denied" for 8 seconds with its reset action.
    signOut();
    showLoginPage(false);
    signIn(email, QStringLiteral("engine-no-2"));
    ASSERT_TRUE(reaches(QStringLiteral("wrongCredentials")));
    ASSERT_TRUE(until([&] { return messenger.text() == QStringLiteral("Login denied"); }));
    EXPECT_EQ(messenger.current()->duration, std::chrono::seconds(8));
    EXPECT_EQ(messenger.actionLabel(), QStringLiteral("Reset password"));
    // Runs the action through the messenger, not through a drawn button. The proof that it worked
    // is the reset request that turns up at the emulator for this address.
    messenger.triggerAction();
    ASSERT_TRUE(
        until([&] { return oobRequests(email).contains(QStringLiteral("PASSWORD_RESET")); }));
    EXPECT_EQ(messenger.text(),
        QStringLiteral("A password reset link has been sent to ") + email + QLatin1Char('.'));
}

TEST_F(LoginScreens, RegistrationWithAnAddressInUseShowsTheServiceMessage)
{
    const QString email = newAccount(QStringLiteral("first-pass"));
    showLoginPage(true);
    type(QStringLiteral("firstNameField"), QStringLiteral("Ada"));
    type(QStringLiteral("lastNameField"), QStringLiteral("L"));
    type(QStringLiteral("emailField"), email);
    type(QStringLiteral("newPasswordField"), QStringLiteral("other-pass"));
    type(QStringLiteral("passwordRepeatField"), QStringLiteral("other-pass"));
    click(QStringLiteral("sendSignUp"));
    ASSERT_TRUE(until([&] { return !notices.isEmpty(); }));
    // The list is compared as a whole, so a second notice would fail the test. The text is the one
    // for the service's refusal, and the page neither navigates nor leaves anyone signed in.
    EXPECT_EQ(notices,
        QStringList { QStringLiteral("The email address is already in use by another account.") });
    EXPECT_TRUE(navigator->locations.isEmpty());
    EXPECT_FALSE(cloud->auth->currentUser());
}

TEST_F(LoginScreens, CodeRoundOfAnAccountWithASecondFactor)
{
    const QString password = QStringLiteral("pw-second-1");
    const QString email = newAccount(password);
    // Enrol a phone number for the account.
    test_support::wait(facade->signInWithEmailAndPassword(email, password));
    // Enrolment takes two steps: the first returns a session for the number, and the second needs
    // that session together with the code sent for it. The emulator hands out the code by session,
    // so no message has to be received.
    const QString session
        = test_support::wait(facade->startMFAEnrollment(QStringLiteral("+15550001234")));
    test_support::wait(facade->finalizeMFAEnrollment(
        LocalStack::get().verificationCode(session), QStringLiteral("+15550001234"), session));
    test_support::wait(facade->signOut());
    // The cubit follows the facade's sign-in and sign-out too. Waiting here keeps a late event of
    // the enrolment from mixing with the sign-in through the page.
    ASSERT_TRUE(reaches(QStringLiteral("loggedOut")));

    showLoginPage(false);
    signIn(email, password);
    ASSERT_TRUE(reaches(QStringLiteral("mfaChallenge")));
    // The details are used up before a code is typed, since typing moves the session on to another
    // state.
    const auto *challenge = cubit->state().as<LoginState::MfaChallenge>();
    ASSERT_TRUE(challenge && challenge->mfaInfoWithCredential.sessionInfo());
    const QString code
        = LocalStack::get().verificationCode(*challenge->mfaInfoWithCredential.sessionInfo());
    ASSERT_EQ(code.size(), 6);
    EXPECT_EQ(
        QQmlProperty::read(item(QStringLiteral("mfaPrompt")), QStringLiteral("text")).toString(),
        QStringLiteral("Enter the code sent to ") + challenge->mfaInfoWithCredential.phoneInfo()
            + QLatin1Char('.'));

    // A wrong code: "Code invalid" and the code form again.
    const QString wrong
        = code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    type(QStringLiteral("mfaCodeField"), wrong, false);
    // The notice has to be awaited before the state: the session is already in mfaChallenge when
    // typing begins, so a check of the state alone could pass before the wrong code was answered.
    ASSERT_TRUE(until([&] { return notices.contains(QStringLiteral("Code invalid")); }));
    ASSERT_TRUE(reaches(QStringLiteral("mfaChallenge")));

    // The sixth character of the right code sends it.
    type(QStringLiteral("mfaCodeField"), code, false);
    ASSERT_TRUE(reaches(QStringLiteral("loggedIn")));
    EXPECT_TRUE(test_support::wait(facade->mfaEnabled()));
}

TEST_F(LoginScreens, PasswordResetRequestAndPasswordChange)
{
    const QString email = newAccount(QStringLiteral("old-secret"));

    // The reset page, opened from the sign-in form with the typed address.
    showLoginPage(false);
    ASSERT_TRUE(reaches(QStringLiteral("loggedOut")));
    type(QStringLiteral("emailField"), email);
    click(QStringLiteral("forgotPasswordButton"));
    EXPECT_EQ(
        QQmlProperty::read(item(QStringLiteral("forgotPasswordEmailField")), QStringLiteral("text"))
            .toString(),
        email);
    click(QStringLiteral("forgotPasswordSend"));
    // The reset page closes itself after sending, so its disappearance marks the end of the
    // request and the checks that follow need no wait of their own.
    ASSERT_TRUE(until([&] { return !findItem(page, QStringLiteral("forgotPasswordPage")); }));
    EXPECT_TRUE(oobRequests(email).contains(QStringLiteral("PASSWORD_RESET")));
    EXPECT_EQ(messenger.text(),
        QStringLiteral("A password reset link has been sent to ") + email + QLatin1Char('.'));

    // The change, on the form of the settings page, for the signed-in user.
    signIn(email, QStringLiteral("old-secret"));
    ASSERT_TRUE(reaches(QStringLiteral("loggedIn")));
    const QString uid = cloud->auth->currentUser()->uid;
    // Sets the flag that a successful change is expected to clear. The merge keeps the address
    // already stored in the record.
    test_support::wait(accountsAsOwner()
                           .document(QStringLiteral("users/") + uid)
                           .set({ { QStringLiteral("needsToChangePassword"), true } },
                               firebase::SetOption::Merge));
    ChangePasswordModel change(accounts, &messenger);
    show(QStringLiteral("qrc:/qt/qml/Kestrane/features/authentication/login/ChangePassword.qml"),
        { { QStringLiteral("model"), QVariant::fromValue<QObject *>(&change) },
            { QStringLiteral("screens"),
                QVariant::fromValue<QObject *>(app::AppRoot::instance().screens()) } });

    // A wrong current password changes nothing.
    notices.clear();
    type(QStringLiteral("currentPasswordField"), QStringLiteral("not-the-one"));
    type(QStringLiteral("changeNewPasswordField"), QStringLiteral("new secret 2"));
    type(QStringLiteral("repeatPassword"), QStringLiteral("new secret 2"));
    click(QStringLiteral("changePasswordButton"));
    // The reset request left a notice behind; because the list was cleared above, the first entry
    // now belongs to this attempt. Its wording is left open, it just must not be the success text.
    ASSERT_TRUE(until([&] { return !notices.isEmpty(); }));
    EXPECT_NE(notices.last(), kPasswordUpdated);
    EXPECT_TRUE(test_support::wait(accountsAsOwner().document(QStringLiteral("users/") + uid).get())
                    .data()
                    .value(QStringLiteral("needsToChangePassword"))
                    .toBool());

    notices.clear();
    // Only the current password is typed again. The two fields for the new one still hold their
    // text, so this step also relies on the form keeping them after a refused attempt.
    type(QStringLiteral("currentPasswordField"), QStringLiteral("old-secret"));
    click(QStringLiteral("changePasswordButton"));
    ASSERT_TRUE(until([&] { return notices.contains(kPasswordUpdated); }))
        << notices.join(QLatin1Char('\n')).toStdString();
    // Reads the record back from the store, not from the session. A field that is absent reads as
    // false too, so clearing and removing the flag both pass.
    EXPECT_FALSE(
        test_support::wait(accountsAsOwner().document(QStringLiteral("users/") + uid).get())
            .data()
            .value(QStringLiteral("needsToChangePassword"))
            .toBool());

    // The new password signs in; the old one no longer does.
    signOut();
    showLoginPage(false);
    signIn(email, QStringLiteral("old-secret"));
    ASSERT_TRUE(reaches(QStringLiteral("wrongCredentials")));
    // Uses the same page again, which shows that the form still works after a refusal.
    signIn(email, QStringLiteral("new secret 2"));
    ASSERT_TRUE(reaches(QStringLiteral("loggedIn")));
}

} // namespace
} // namespace kestrane::authentication::login
