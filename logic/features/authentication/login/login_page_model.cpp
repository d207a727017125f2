/*
 * Runs the login page: it mirrors the session's states for the page to draw and turns the page's
 * actions into calls on the session, the registration and the navigator. States arrive in onState,
 * first the current one and then those the session's stream delivers. Sign-in, password reset and
 * registration run as detached coroutines through whileBusy, which holds up one flag of a shared
 * Busy for the length of the step. Such a step can outlive the page, so each coroutine keeps what
 * it needs in its frame and reaches the page through a QPointer after a suspension.
 */
#include "features/authentication/login/login_page_model.h"

#include "app/demo_account.h"
#include "async/error_text.h"
#include "async/tasks.h"
#include "features/authentication/scaffold_messenger.h"
#include "firebase/auth/auth_exception.h"
#include "generated/l10n/l10n.h"
#include "logging/logger.h"
#include "state/set_if_changed.h"
#include "utils/loggers.h"

#include <QMetaEnum>

namespace kestrane::authentication::login
{

const QString kUnknownError = QStringLiteral("Unknown error");

namespace
{

logging::Logger &loginPageModelLog()
{
    return utils::logger(utils::kLoginPageLogger);
}

// The text of a failed step for its notice.
QString failureText(std::exception_ptr error)
{
    // Rethrowing is the way to find the type behind an exception_ptr: an authentication error
    // gives its own message, anything else the general description.
    try {
        std::rethrow_exception(error);
    } catch (const firebase::FirebaseAuthException &e) {
        return e.message().isEmpty() ? kUnknownError : e.message();
    } catch (...) {
        const QString text = async::describeError(error).text;
        return text.isEmpty() ? kUnknownError : text;
    }
}

// How a step ended: its failure, or none.
struct Outcome {
    std::exception_ptr failure;
};

// Runs the step that `start` begins with the busy flag `flag` up; the page, while it is there,
// hears the flag go up and down.
template <typename Busy, typename Start>
QCoro::Task<Outcome> whileBusy(
    QPointer<LoginPageModel> self, std::shared_ptr<Busy> busy, bool Busy::*flag, Start start)
{
    // The flag lives in the shared Busy and not in the page, so it can be lowered after the page
    // is gone.
    busy.get()->*flag = true;
    if (self)
        Q_EMIT self->busyChanged();
    std::exception_ptr failure;
    try {
        auto running = start();
        co_await std::move(running);
    } catch (...) {
        // Kept as a value instead of passing through, so the flag is lowered on failure too and
        // the caller decides whether to rethrow or show it.
        failure = std::current_exception();
    }
    busy.get()->*flag = false;
    if (self)
        Q_EMIT self->busyChanged();
    co_return Outcome { failure };
}

} // namespace

LoginPageModel::State LoginPageModel::stateOf(const LoginState &state)
{
    return std::visit(
        [](const auto &s) {
            using S = std::decay_t<decltype(s)>;
            // The last branch takes every type not named above it, so a new alternative of
            // LoginState needs its own branch here or it is reported as SigningInWithMfa.
            if constexpr (std::is_same_v<S, LoginState::Initial>)
                return State::Initial;
            else if constexpr (std::is_same_v<S, LoginState::LocalAuthPending>)
                return State::LocalAuthPending;
            else if constexpr (std::is_same_v<S, LoginState::LocalAuthenticationFailed>)
                return State::LocalAuthenticationFailed;
            else if constexpr (std::is_same_v<S, LoginState::SigningIn>)
                return State::SigningIn;
            else if constexpr (std::is_same_v<S, LoginState::LoggedIn>)
                return State::LoggedIn;
            else if constexpr (std::is_same_v<S, LoginState::LoggedOut>)
                return State::LoggedOut;
            else if constexpr (std::is_same_v<S, LoginState::WrongCredentials>)
                return State::WrongCredentials;
            else if constexpr (std::is_same_v<S, LoginState::MfaChallenge>)
                return State::MfaChallenge;
            else
                return State::SigningInWithMfa;
        },
        state.value);
}

QString stateName(const LoginState &state)
{
    // The enumerator's name with a small first letter: "Initial" -> "initial".
    QString name = QString::fromLatin1(QMetaEnum::fromType<LoginPageModel::State>().valueToKey(
        int(LoginPageModel::stateOf(state))));
    if (!name.isEmpty())
        name[0] = name[0].toLower();
    return name;
}

LoginPageModel::LoginPageModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    start();
}

LoginPageModel::~LoginPageModel() = default;

void LoginPageModel::start()
{
    m_states.cancel();
    const std::shared_ptr<ILoginSession> s = session();
    if (!s)
        return;
    // The current state is taken without its notice: a page opened while the session is still in
    // WrongCredentials does not announce the old refusal again.
    onState(s->state(), false);
    m_states = s->states().listen([this](const LoginState &state) { onState(state); });
}

std::shared_ptr<ILoginSession> LoginPageModel::session() const
{
    return m_sources.session;
}

std::shared_ptr<IAccountClient> LoginPageModel::accounts() const
{
    return m_sources.accounts;
}

std::shared_ptr<navigation::INavigator> LoginPageModel::navigator() const
{
    return m_sources.navigator;
}

ScaffoldMessenger &LoginPageModel::messenger() const
{
    return m_sources.messenger ? *m_sources.messenger : rootScaffoldMessengerKey();
}

void LoginPageModel::onState(const LoginState &state, bool announce)
{
    // Stored before stateChanged goes out and kept when the state moves on, so completeMfa does
    // not depend on the session still being in MfaChallenge.
    if (const auto *challenge = state.as<LoginState::MfaChallenge>())
        m_pendingCredential = challenge->mfaInfoWithCredential;
    const bool changed = !(state == m_state);
    m_state = state;
    if (changed)
        Q_EMIT stateChanged();
    // This stands outside the check for a change: a second refusal equal to the first emits no
    // stateChanged but still shows its notice.
    if (announce && state.is<LoginState::WrongCredentials>()) {
        const auto s = l10n::S::current();
        showNotice(s->login_login_denied(), kLoginDeniedNoticeMs,
            s->login_reset_password_action_label(), [self = QPointer<LoginPageModel>(this)] {
                // The notice belongs to the messenger and can outlast the page that showed it.
                if (!self)
                    return;
                // Read when the action is pressed, so an address corrected since the refusal is
                // the one used.
                const QString email = self->m_email;
                if (const auto ses = self->session())
                    async::startDetached(ses->resetPassword(email));
                self->showNotice(
                    l10n::S::current()->login_password_reset_link_has_been_sent(email), kNoticeMs);
            });
    }
}

QString LoginPageModel::phoneInfo() const
{
    if (const auto *challenge = m_state.as<LoginState::MfaChallenge>())
        return challenge->mfaInfoWithCredential.phoneInfo();
    return QString();
}

void LoginPageModel::setSignUpMode(bool on)
{
    if (state::setIfChanged(m_signUpMode, on))
        Q_EMIT signUpModeChanged();
}

void LoginPageModel::setSignUpRoute(bool on)
{
    // Setting the same route again returns here and leaves a mode the user has switched since as
    // it is.
    if (!state::setIfChanged(m_signUpRoute, on))
        return;
    // The route sets the mode, but setSignUpMode never changes the route. Both properties share
    // one signal, so a single emission covers both.
    m_signUpMode = on;
    Q_EMIT signUpModeChanged();
}

void LoginPageModel::setEmail(const QString &email)
{
    // Trimmed before the comparison, so adding a blank at the end of the stored address counts as
    // no change.
    const QString trimmed = email.trimmed();
    if (state::setIfChanged(m_email, trimmed))
        Q_EMIT emailChanged();
}

void LoginPageModel::setPassword(const QString &password)
{
    const QString trimmed = password.trimmed();
    if (state::setIfChanged(m_password, trimmed))
        Q_EMIT passwordChanged();
}

void LoginPageModel::showNotice(
    const QString &text, int ms, const QString &actionLabel, std::function<void()> action)
{
    loginPageModelLog().info(QStringLiteral("Showing snackbar: ") + text);
    messenger().showSnackBar(text, async::Duration(ms), actionLabel, std::move(action));
}

void LoginPageModel::logIn(const QString &email, const QString &password)
{
    async::startDetached(logInTask(email, password));
}

QCoro::Task<void> LoginPageModel::logInTask(QString email, QString password)
{
    // A second press while a sign-in runs starts nothing.
    const std::shared_ptr<Busy> busy = m_busy;
    // The flag covers a sign-in begun by this method, the state one begun in another way, such as
    // by resend, which raises no flag.
    if (busy->loggingIn || m_state.is<LoginState::SigningIn>())
        co_return;
    // Stored even when there is no session, and before the credentials are built from the members;
    // resend later reads the same two members.
    setEmail(email);
    setPassword(password);
    const std::shared_ptr<ILoginSession> s = session();
    if (!s)
        co_return;
    const QPointer<LoginPageModel> self(this);
    auto signingIn = whileBusy(
        self, busy, &Busy::loggingIn, [s, credentials = Credentials { m_email, m_password }] {
            return s->login(credentials, false);
        });
    // Rethrown only after the flag is down, so whoever awaits this task gets the failure while the
    // form is free again.
    if (const std::exception_ptr failure = (co_await std::move(signingIn)).failure)
        std::rethrow_exception(failure);
}

void LoginPageModel::completeMfa(const QString &code)
{
    const std::shared_ptr<ILoginSession> s = session();
    // Without a stored credential there is no round to complete, and while a code is being checked
    // a second press does nothing.
    if (!s || !m_pendingCredential || m_state.is<LoginState::SigningInWithMfa>())
        return;
    async::startDetached(s->completeMfaChallenge(code.trimmed(), *m_pendingCredential));
}

void LoginPageModel::resend()
{
    if (const std::shared_ptr<ILoginSession> s = session())
        async::startDetached(s->login(Credentials { m_email, m_password }, true));
}

void LoginPageModel::showDemoProject()
{
    // The demo credentials go straight to the session and not into m_email and m_password, so what
    // the user typed is kept.
    const Credentials demo
        = m_sources.demoAccount ? *m_sources.demoAccount : app::demoAccount().credentials();
    if (const std::shared_ptr<ILoginSession> s = session())
        async::startDetached(s->login(demo, false));
    // Navigation does not wait for the sign-in to finish.
    if (const auto nav = navigator())
        nav->goNamed(QStringLiteral("demo"));
}

void LoginPageModel::allowPaste()
{
    loginPageModelLog().info(QStringLiteral("Allowing to paste"));
}

void LoginPageModel::requestPasswordReset(const QString &email)
{
    async::startDetached(requestPasswordResetTask(email));
}

QCoro::Task<void> LoginPageModel::requestPasswordResetTask(QString email)
{
    const QPointer<LoginPageModel> self(this);
    const std::shared_ptr<Busy> busy = m_busy;
    const std::shared_ptr<ILoginSession> s = session();
    if (busy->sendingReset || !s)
        co_return;
    const QString address = email.trimmed();
    // The number marks this request. If it takes 1 and the user cancels, the counter becomes 2,
    // and the finished request sees that 2 is not 1 and ends without a notice.
    const quint64 request = ++m_resetRequests;
    auto sending = whileBusy(
        self, busy, &Busy::sendingReset, [s, address] { return s->resetPassword(address); });
    const std::exception_ptr failure = (co_await std::move(sending)).failure;
    // Must come before the counter is read, as that is a member of the page.
    if (!self)
        co_return;
    if (failure)
        std::rethrow_exception(failure); // the page stays open; the error guard logs it
    if (m_resetRequests != request)
        co_return; // the page was cancelled meanwhile
    messenger().hideCurrentSnackBar();
    showNotice(l10n::S::current()->login_password_reset_link_has_been_sent(address), kNoticeMs);
    Q_EMIT passwordResetSent(address);
}

void LoginPageModel::cancelPasswordReset()
{
    // Only the answer is dropped: the sending runs on, and sendingReset stays up until it ends, so
    // a new request starts nothing before then.
    ++m_resetRequests;
}

void LoginPageModel::signUp(const QString &firstName, const QString &lastName, const QString &email,
    const QString &password)
{
    async::startDetached(signUpTask(Registration::Form {
        firstName.trimmed(), lastName.trimmed(), email.trimmed(), password.trimmed() }));
}

QCoro::Task<void> LoginPageModel::signUpTask(Registration::Form form)
{
    // The page may go away while the steps run (a signed-in user leaves "/login"): from the first
    // suspension on, only what this frame holds is used, and the page only through `self`.
    const QPointer<LoginPageModel> self(this);
    const std::shared_ptr<Busy> busy = m_busy;
    if (busy->registering)
        co_return;
    // Made at the first attempt and used again by later ones, so a retry after a failure runs on
    // the same object.
    if (!m_registration)
        m_registration = std::make_shared<Registration>(accounts());
    const std::shared_ptr<Registration> registration = m_registration;
    const std::shared_ptr<navigation::INavigator> nav = navigator();
    // Taken now, because after the suspension the page's members may be gone while the notice and
    // the navigation are still due.
    ScaffoldMessenger *notices = &messenger();
    const bool onSignUpRoute = m_signUpRoute;
    m_email = form.email;
    m_password = form.password;
    Q_EMIT emailChanged();
    Q_EMIT passwordChanged();

    auto running = whileBusy(
        self, busy, &Busy::registering, [registration, form] { return registration->run(form); });
    const std::exception_ptr failure = (co_await std::move(running)).failure;
    // Unlike a failed sign-in, the failure ends here as a notice and is not rethrown; neither
    // signedUp nor the navigation follows.
    if (failure) {
        const QString text = failureText(failure);
        loginPageModelLog().warning(QStringLiteral("The registration failed: ") + text);
        loginPageModelLog().info(QStringLiteral("Showing snackbar: ") + text);
        notices->showSnackBar(text, async::Duration(kNoticeMs));
        co_return;
    }
    // A handler of this signal may close the page, which is why the lines after it use only
    // locals.
    if (self)
        Q_EMIT self->signedUp();
    // "/signUp" is never redirected: the new user goes to the sign-in route, from which the
    // redirect leads on once the session has the user's record.
    if (onSignUpRoute && nav)
        nav->goNamed(QStringLiteral("login"));
}

} // namespace kestrane::authentication::login
