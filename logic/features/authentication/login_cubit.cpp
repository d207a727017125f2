/*
 * Drives the sign-in session, turning identity changes, login calls and the user's record into the
 * LoginState the screens show. login() only authenticates: the identity stream then leads to
 * postLogin(), whose record listener follows the company, asks for the second-factor status and
 * emits loggedIn. An identity that arrives without an explicit login first passes the device's
 * local authentication, except on macOS. m_session rises with each sign-in and sign-out, and the
 * destructor clears m_alive, so coroutines that check them after a wait can tell that their work
 * is out of date.
 */
#include "features/authentication/login_cubit.h"

#include "app/demo_account.h"
#include "async/error_text.h"
#include "async/tasks.h"
#include "channels/method_channel.h"
#include "features/authentication/device_id.h"
#include "features/authentication/mfa/apple_app_verification.h"
#include "features/authentication/vault.h"
#include "firebase/auth/auth_exception.h"
#include "generated/intl/messages_all.h"
#include "logging/logger.h"
#include "utils/loggers.h"

#include <coroutine>

namespace kestrane::authentication
{
namespace
{

logging::Logger &loginCubitLog()
{
    return utils::logger(utils::kLoginCubitLogger);
}

const QString kMissingPlugin = QStringLiteral("MissingPluginException");

QString textOf(std::exception_ptr error)
{
    const QString text = async::describeError(error).text;
    return text.isEmpty() ? QStringLiteral("Unknown error") : text;
}

// Switches one kind of data collection; a platform without the plugin has nothing to switch.
QCoro::Task<void> setCollection(
    ICollectionSwitches *switches, QCoro::Task<void> (ICollectionSwitches::*set)(bool), bool on)
{
    // Only the missing plugin is swallowed; another platform error goes on to the caller.
    try {
        auto t = (switches->*set)(on);
        co_await std::move(t);
    } catch (const channels::PlatformException &e) {
        if (e.code() != kMissingPlugin)
            throw;
    }
}

// One turn of the event loop.
struct YieldAwaiter {
    // Held in the awaiter, which lives in the suspended coroutine's frame, so the handle is kept
    // until the coroutine resumes.
    async::TimerHandle timer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Even a zero-length timer resumes from the clock and not from within this call, so
        // whoever started the coroutine gets control back first.
        timer = async::defaultClock().singleShot(async::Duration(0), [handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace

// Passes an empty Environment, which the other constructor fills with the application's own
// services.
LoginCubit::LoginCubit(change_notifiers::CurrentUser &currentUser,
    change_notifiers::CurrentProject &currentProject,
    change_notifiers::CurrentCompany &currentCompany, IAuthFacade &authFacade,
    repositories::IDatabaseRepository &databaseRepository,
    repositories::ICompaniesRepository &companiesRepository,
    repositories::IMessagingRepository &messagingRepository, ILocalAuthFacade &localAuthFacade)
    : LoginCubit(currentUser, currentProject, currentCompany, authFacade, databaseRepository,
        companiesRepository, messagingRepository, localAuthFacade, Environment {})
{
}

LoginCubit::LoginCubit(change_notifiers::CurrentUser &currentUser,
    change_notifiers::CurrentProject &currentProject,
    change_notifiers::CurrentCompany &currentCompany, IAuthFacade &authFacade,
    repositories::IDatabaseRepository &databaseRepository,
    repositories::ICompaniesRepository &companiesRepository,
    repositories::IMessagingRepository &messagingRepository, ILocalAuthFacade &localAuthFacade,
    Environment environment)
    : Cubit(LoginState::initial())
    , m_currentUser(currentUser)
    , m_currentProject(currentProject)
    , m_currentCompany(currentCompany)
    , m_authFacade(authFacade)
    , m_databaseRepository(databaseRepository)
    , m_companiesRepository(companiesRepository)
    , m_messagingRepository(messagingRepository)
    , m_localAuthFacade(localAuthFacade)
    , m_env(std::move(environment))
{
    // Only what the given environment leaves empty is filled, so a test can replace single parts.
    // The handlers use these members without checking them, so this has to be done before the
    // stream below is listened to.
    if (!m_env.messenger)
        m_env.messenger = &rootScaffoldMessengerKey();
    if (!m_env.readVault)
        m_env.readVault = [] { return Vault::credentials(); };
    if (!m_env.deviceId)
        m_env.deviceId = [] { return getDeviceId(); };
    // The default switches are owned by the cubit; given ones stay the caller's and have to
    // outlive it.
    if (!m_env.switches) {
        m_ownSwitches = std::make_unique<FirebaseCollectionSwitches>();
        m_env.switches = m_ownSwitches.get();
    }
    if (!m_env.demoUserId)
        m_env.demoUserId = app::demoAccount().userId;
    if (!m_env.supportEmail)
        m_env.supportEmail = messages::supportContactAddress();

    // A stream callback can't await, so the handling runs as a detached task.
    m_identities = m_authFacade.onAuthStateChanged().listen([this](const AuthUserInfo &identity) {
        async::startDetached(onAuthStateChanged(identity));
    });
}

// Coroutines keep their own copy of the m_alive pointer, so the flag can still be read after this
// object is gone.
LoginCubit::~LoginCubit()
{
    *m_alive = false;
}

void LoginCubit::showNotice(const QString &text, int seconds)
{
    m_env.messenger->showSnackBar(text, std::chrono::seconds(seconds));
}

QCoro::Task<void> LoginCubit::onAuthStateChanged(AuthUserInfo identity)
{
    // An empty uid means that nobody is signed in.
    if (!identity.uid.isEmpty()) {
        m_accountEmail = identity.email;
        m_currentProject.setCurrentUserId(identity.uid);
        // login() sets the flag, also when it runs with the saved credentials, so no local
        // authentication follows such a sign-in.
        if (m_explicitLogin || m_env.platform == app::TargetPlatform::MacOS) {
            auto t = postLogin(identity.uid);
            co_await std::move(t);
            co_return;
        }
        emit(LoginState::localAuthPending());
        // Copied before the suspension: afterwards this object may be gone, and m_alive could no
        // longer be read through it.
        std::shared_ptr<bool> alive = m_alive;
        // Gives the screens a turn to react to localAuthPending before the biometric prompt is
        // asked for.
        co_await YieldAwaiter {};
        if (!*alive)
            co_return;
        auto t = localAuthentication(identity.uid, false);
        co_await std::move(t);
        co_return;
    }
    // Signed out (also when not through logout()): a user record still on its way is out of date,
    // and the company of that record is nobody's to read any more.
    m_accountEmail.clear();
    // Cancelling the subscription stops only records that are yet to come. The new number also
    // stops an onUserRecord() that is already waiting for mfaEnabled().
    ++m_session;
    m_userRecord.cancel();
    m_company.cancel();
    emit(LoginState::loggedOut());
    auto t = checkSavedCredentials();
    co_await std::move(t);
}

QCoro::Task<void> LoginCubit::login(Credentials credentials, bool retry)
{
    // Set before the call, because the identity may arrive while the sign-in is still awaited, and
    // onAuthStateChanged() reads the flag then.
    m_explicitLogin = true;
    if (!retry)
        emit(LoginState::signingIn());
    try {
        auto signingIn
            = m_authFacade.signInWithEmailAndPassword(credentials.acct, credentials.spwd);
        // Success emits no state here; loggedIn comes from onUserRecord() once the user's record
        // has arrived.
        const AuthUserInfo user = co_await std::move(signingIn);
        loginCubitLog().info(QStringLiteral("Signed in ") + user.email + QStringLiteral(" uid: ") + user.uid);
    } catch (const MFAInfoWithCredential &credential) {
        // A needed second factor arrives as an exception. The thrown credential is the pending
        // sign-in that completeMfaChallenge() finishes later, so it travels in the state.
        loginCubitLog().info(QStringLiteral("MFA required"));
        emit(LoginState::mfaChallenge(credential, false));
    } catch (const firebase::FirebaseAuthException &e) {
        loginCubitLog().warning(QStringLiteral("Sign-in failed: ") + e.code(), std::current_exception());
        // Both codes give the same state, so the form doesn't show which of the two inputs was
        // wrong. Other codes, such as "too-many-requests", are shown as a notice with the
        // service's own text.
        if (e.code() == QStringLiteral("wrong-password")
            || e.code() == QStringLiteral("user-not-found")) {
            emit(LoginState::wrongCredentials());
        } else {
            showNotice(e.message().isEmpty() ? QStringLiteral("Unknown error") : e.message(), 4);
            // The form comes back so that the user can try again; a retry stays in its challenge.
            if (state().is<LoginState::SigningIn>())
                emit(LoginState::loggedOut());
        }
    } catch (const TimeoutException &) {
        loginCubitLog().warning(QStringLiteral("Sign-in timed out"), std::current_exception());
        // Emitted whatever the current state is, so a retry that times out leaves its challenge as
        // well.
        emit(LoginState::loggedOut());
        showNotice(QStringLiteral("The expected app verification notification wasn't received "
                                  "within the time limit. Please contact our support team at ")
                + *m_env.supportEmail + QStringLiteral(" if this issue persists."),
            30);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        loginCubitLog().warning(QStringLiteral("Sign-in failed"), error);
        showNotice(textOf(error), 10);
        if (state().is<LoginState::SigningIn>())
            emit(LoginState::loggedOut());
        // Thrown on after the state is in order: checkSavedCredentials() depends on it to log the
        // failure or to let a logic error through.
        std::rethrow_exception(error);
    }
}

QCoro::Task<void> LoginCubit::completeMfaChallenge(QString code, MFAInfoWithCredential credential)
{
    // This state replaces the challenge that carried the credential. The coroutine's own copy is
    // what the failure branches build the new challenge from.
    emit(LoginState::signingInWithMfa());
    try {
        auto completing = m_authFacade.completeMfa(code, credential);
        const AuthUserInfo user = co_await std::move(completing);
        loginCubitLog().info(QStringLiteral("Signed in ") + user.email + QStringLiteral(" uid: ") + user.uid);
    } catch (const firebase::FirebaseAuthException &) {
        loginCubitLog().warning(
            QStringLiteral("The second-factor code was refused"), std::current_exception());
        // The screen may have gone during the wait, so the notice needs a mounted messenger. The
        // challenge comes back in either case, its flag now marking a refused code.
        if (m_env.messenger->isMounted())
            showNotice(QStringLiteral("Code invalid"), 4);
        emit(LoginState::mfaChallenge(credential, true));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The code form comes back with the same pending sign-in, so the user can try again.
        if (state().is<LoginState::SigningInWithMfa>())
            emit(LoginState::mfaChallenge(credential, false));
        std::rethrow_exception(error);
    }
}

QCoro::Task<void> LoginCubit::localAuthentication(QString uid, bool useErrorDialogs)
{
    bool authenticated = false;
    try {
        auto asking = m_localAuthFacade.authenticateWithBiometrics(useErrorDialogs);
        authenticated = co_await std::move(asking);
    } catch (const channels::PlatformException &) {
        // A platform error ends in wrongCredentials, while a prompt that simply wasn't passed
        // gives localAuthenticationFailed below, which carries the uid that another
        // localAuthentication() call needs.
        emit(LoginState::wrongCredentials());
        loginCubitLog().warning(QStringLiteral("Local authentication failed"), std::current_exception());
        co_return;
    }
    if (authenticated) {
        auto t = postLogin(uid);
        co_await std::move(t);
    } else {
        emit(LoginState::localAuthenticationFailed(uid));
    }
}

QCoro::Task<void> LoginCubit::postLogin(QString uid)
{
    // Each sign-in gets its own number. If a record of session 4 is still waiting when a second
    // sign-in makes it 5, the comparison 4 != 5 in onUserRecord() drops it.
    const quint64 session = ++m_session;
    m_userRecord.cancel();
    // The new session follows the company of its own record, once that arrives.
    m_company.cancel();
    // The listener captures the number by value, so each record is judged by the session it was
    // subscribed in.
    m_userRecord
        = m_databaseRepository.userInfo(uid).listen([this, session](const users::UserInfo &user) {
              async::startDetached(onUserRecord(user, session));
          });
    // The demo user is neither asked for the notification permission nor given a stored token.
    if (uid != *m_env.demoUserId) {
        auto t = registerForNotifications(uid);
        co_await std::move(t);
    }
}

QCoro::Task<void> LoginCubit::onUserRecord(users::UserInfo user, quint64 session)
{
    // This runs for each update of the record, so the company followed so far is dropped first,
    // also when the new record names none.
    m_company.cancel();
    if (!user.companyId.isEmpty()) {
        company::Company wanted;
        wanted.id = user.companyId;
        m_company = m_companiesRepository.watchCompany(wanted).listen(
            [this](const company::Company &company) { m_currentCompany.setValue(company); });
    }
    // *alive is tested before m_session in the checks below, because m_session may only be read
    // while this object exists.
    std::shared_ptr<bool> alive = m_alive;
    bool mfaEnabled = false;
    try {
        auto asking = m_authFacade.mfaEnabled();
        mfaEnabled = co_await std::move(asking);
    } catch (const firebase::FirebaseAuthException &e) {
        // The user is gone before the identity stream has said so: the record is out of date.
        if (!*alive || session != m_session || e.code() == QStringLiteral("no-current-user"))
            co_return;
        throw;
    } catch (...) {
        if (!*alive || session != m_session)
            co_return; // signed out meanwhile
        throw;
    }
    if (!*alive || session != m_session)
        co_return; // a sign-out or another sign-in came first: this record is out of date
    user.mfaEnabled = mfaEnabled;
    // A record without an e-mail address (an invited member's) takes the signed-in account's:
    // the watermark and the comments show it.
    if (user.email.isEmpty())
        user.email = m_accountEmail;
    // Set before the state is emitted, so a screen that reacts to loggedIn finds the user in
    // place.
    m_currentUser.setValue(user);
    emit(LoginState::loggedIn(user));
    async::startDetached(enableCrashReportsAndAnalytics(user));
}

QCoro::Task<void> LoginCubit::enableCrashReportsAndAnalytics(users::UserInfo user)
{
    if (user.id == *m_env.demoUserId)
        co_return;
    ICollectionSwitches *switches = m_env.switches;
    // A record without a choice counts as a no: an unset crashReports or analytics switches that
    // collection off. The switches are set one after the other, so an error in the first ends the
    // task before the second.
    auto crashReports = setCollection(switches,
        &ICollectionSwitches::setCrashlyticsCollectionEnabled, user.crashReports.value_or(false));
    co_await std::move(crashReports);
    auto analytics = setCollection(switches, &ICollectionSwitches::setAnalyticsCollectionEnabled,
        user.analytics.value_or(false));
    co_await std::move(analytics);
}

QCoro::Task<void> LoginCubit::registerForNotifications(QString uid)
{
    // The permission prompt can stay open for long, so the flag is tested after each wait before a
    // member is used again.
    std::shared_ptr<bool> alive = m_alive;
    auto asking = m_messagingRepository.requestPermission();
    const bool granted = co_await std::move(asking);
    if (!*alive || !granted)
        co_return;
    auto getting = m_messagingRepository.getToken();
    const std::optional<QString> token = co_await std::move(getting);
    if (!*alive)
        co_return;
    // Without a token the text INVALID_TOKEN is stored in its place, until onTokenRefresh() below
    // brings a real one.
    auto storing = setNotificationToken(uid, token.value_or(QStringLiteral("INVALID_TOKEN")));
    co_await std::move(storing);
    if (!*alive)
        co_return;
    // The uid is captured by value, because the handler runs long after this coroutine's frame is
    // gone.
    m_tokenRefresh.push_back(
        m_messagingRepository.onTokenRefresh().listen([this, uid](const QString &newToken) {
            async::startDetached(setNotificationToken(uid, newToken));
        }));
}

QCoro::Task<void> LoginCubit::setNotificationToken(QString uid, QString token)
{
    if (uid == *m_env.demoUserId)
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    auto asking = m_env.deviceId();
    const QString deviceId = co_await std::move(asking);
    if (!*alive)
        co_return;
    // The write is detached, so the caller goes on without learning whether it succeeded.
    async::startDetached(m_databaseRepository.setNotificationToken(uid, deviceId, token));
}

QCoro::Task<void> LoginCubit::resetPassword(QString email)
{
    loginCubitLog().info(QStringLiteral("Requesting a password reset for ") + email);
    try {
        auto sending = m_authFacade.sendPasswordResetEmail(email);
        co_await std::move(sending);
    } catch (const firebase::FirebaseAuthException &e) {
        // Errors of the authentication service end here, so the caller sees the request complete
        // even for an unknown address, which isn't logged as a failure either. Other kinds of
        // exceptions still reach the caller.
        if (e.code() != QStringLiteral("user-not-found"))
            loginCubitLog().warning(QStringLiteral("The password reset failed"), std::current_exception());
    }
}

QCoro::Task<void> LoginCubit::logout()
{
    // The project is left while the account is still signed in; signOut() comes only after that.
    auto leaving = m_currentProject.logout();
    co_await std::move(leaving);
    emit(LoginState::loggedOut());
    // Set before signOut(), whose empty identity reaches onAuthStateChanged(): without the flag
    // the user would be signed in again from the vault at once.
    m_skipSavedCredentials = true;
    // The subscriptions end before the account does, so they don't go on reading for a user who is
    // no longer signed in.
    ++m_session;
    m_userRecord.cancel();
    m_company.cancel();
    auto signingOut = m_authFacade.signOut();
    co_await std::move(signingOut);
    m_currentUser.setValue(users::UserInfo {});
    loginCubitLog().info(QStringLiteral("Logged out"));
}

QCoro::Task<void> LoginCubit::checkSavedCredentials()
{
    if (m_skipSavedCredentials) {
        loginCubitLog().info(QStringLiteral("Skipping vault"));
        co_return;
    }
    loginCubitLog().info(QStringLiteral("Checking vault credentials"));
    try {
        auto reading = m_env.readVault();
        const QMap<QString, QString> saved = co_await std::move(reading);
        // Refused credentials are handled inside login() through its states and notices; only the
        // errors it throws on get to the handlers below.
        auto signingIn = login(Credentials {
            saved.value(QStringLiteral("acct")), saved.value(QStringLiteral("spwd")) });
        co_await std::move(signingIn);
    } catch (const channels::PlatformException &e) {
        // A platform without the plugin has no saved credentials, which is no reason for a
        // warning.
        if (e.code() == kMissingPlugin)
            co_return;
        loginCubitLog().warning(
            QStringLiteral("Reading the vault failed: ") + textOf(std::current_exception()));
    } catch (const VaultFormatError &) {
        // This handler and the next stand before the one for std::exception, which would otherwise
        // reduce a logic error to a warning in the log.
        throw;
    } catch (const std::logic_error &) {
        throw;
    } catch (const std::exception &) {
        loginCubitLog().warning(QStringLiteral("Signing in with the saved credentials failed: ")
            + textOf(std::current_exception()));
    }
}

void LoginCubit::close()
{
    // Both streams lead to emit(), so they are cancelled before the base class closes.
    m_userRecord.cancel();
    m_identities.cancel();
    Cubit::close();
}

} // namespace kestrane::authentication
