/*
 * Drives the second-factor settings: loads the user's factors, runs enrolment and withdrawal, and
 * asks for a new sign-in when the last one is too old. User events and a periodic timer both lead
 * to the same load, which ends in the loaded state. Enrolment moves to the code view, and an
 * accepted code or a successful withdrawal signs the user out. The object may be destroyed while a
 * coroutine waits, so the coroutines hold their own copies of the account and, where they go on to
 * use the object, of a shared alive flag that they test after waiting.
 */
#include "features/authentication/mfa_settings/mfa_settings_cubit.h"

#include "async/tasks.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/navigation/navigator.h"
#include "firebase/auth/auth_exception.h"
#include "logging/logger.h"
#include "utils/loggers.h"

#include <QJsonArray>

namespace kestrane::authentication
{
namespace
{

logging::Logger &mfaSettingsCubitLog()
{
    return utils::logger(utils::kMfaSettingsCubitLogger);
}

// The default account is built only when none is handed in, since building it reaches for the
// default app's client.
std::shared_ptr<IMfaAccount> orDefault(std::shared_ptr<IMfaAccount> account)
{
    return account ? std::move(account) : std::make_shared<FirebaseMfaAccount>();
}

const QString kUnknownError = QStringLiteral("Unknown error");

// The text of an answer's error: its code, which carries the service's status and message, and
// the error's status.
QString errorText(const ApiResponse &answer)
{
    if (!answer.error)
        return kUnknownError;
    return QStringLiteral("PlatformException(") + answer.error->code() + QStringLiteral(", ")
        + answer.error->message() + QLatin1Char(')');
}

} // namespace

// Reads the first user only. An empty "mfaInfo" list gives an empty result, but a single
// unreadable entry throws and discards the entries already read.
QList<MfaInfo> mfaInfoOfLookup(const QJsonObject &answer)
{
    const QJsonValue users = answer.value(QStringLiteral("users"));
    if (!users.isArray() || users.toArray().isEmpty() || !users.toArray().at(0).isObject())
        throw MfaInfoFormatError("The lookup answer holds no user");
    const QJsonValue factors = users.toArray().at(0).toObject().value(QStringLiteral("mfaInfo"));
    if (!factors.isArray())
        throw MfaInfoFormatError("The lookup answer's user holds no list \"mfaInfo\"");
    QList<MfaInfo> list;
    for (const QJsonValue &entry : factors.toArray()) {
        if (!entry.isObject())
            throw MfaInfoFormatError("An entry of \"mfaInfo\" is not a map");
        // Works on a copy because the record reader insists on every key. Only an absent name is
        // filled in; a name that is present but null still throws.
        QJsonObject factor = entry.toObject();
        // The identity service leaves the name out of a factor that was enrolled without one.
        if (!factor.contains(QStringLiteral("displayName")))
            factor.insert(QStringLiteral("displayName"), QString());
        list.append(MfaInfo::fromJson(factor));
    }
    return list;
}

MfaSettingsCubit::MfaSettingsCubit(
    std::shared_ptr<navigation::ISignOut> loginCubit, std::shared_ptr<IMfaAccount> account)
    : MfaSettingsCubit(std::move(loginCubit), std::move(account), Environment {})
{
}

MfaSettingsCubit::MfaSettingsCubit(std::shared_ptr<navigation::ISignOut> loginCubit,
    std::shared_ptr<IMfaAccount> account, Environment environment)
    : state::Cubit<MfaSettingsState>(MfaSettingsState::initial())
    , m_loginCubit(std::move(loginCubit))
    , m_account(orDefault(std::move(account)))
    , m_env(environment)
{
    if (!m_env.messenger)
        m_env.messenger = &rootScaffoldMessengerKey();
    if (!m_env.clock)
        m_env.clock = &async::defaultClock();
    // Has to come last: it uses the account and the clock, which the lines above have just filled
    // in.
    init();
}

// Cancelling stops new events and ticks but not coroutines already waiting. Those share the flag
// and return once they see it false, before touching a member.
MfaSettingsCubit::~MfaSettingsCubit()
{
    *m_alive = false;
    m_userChanges.cancel();
    m_timer.cancel();
}

// Both sources stop before the base class closes, so neither starts another load afterwards.
void MfaSettingsCubit::close()
{
    m_userChanges.cancel();
    m_timer.cancel();
    state::Cubit<MfaSettingsState>::close();
}

// The stream delivers the signed-in user first, so subscribing also triggers the first load. With
// no user at construction nothing is subscribed, and the ticks find no loaded state and return.
void MfaSettingsCubit::init()
{
    if (m_account->currentUser()) {
        m_userChanges
            = m_account->userChanges().listen([this](const std::optional<firebase::User> &user) {
                  // A sign-out arrives as an empty user and is skipped, leaving the shown state as
                  // it is.
                  if (user)
                      async::startDetached(emitUserLoaded(*user));
              });
    }
    m_timer = m_env.clock->periodic(kRefreshPeriod, [this] { onTick(); });
}

void MfaSettingsCubit::onTick()
{
    // Ticks count only in the loaded state, so a refresh does not run before the first load or
    // during a code prompt.
    if (!state().asLoaded())
        return;
    async::startDetached(
        [account = m_account, alive = m_alive, self = this]() -> QCoro::Task<void> {
            auto reloading = account->reload();
            const firebase::User user = co_await std::move(reloading);
            if (!*alive)
                co_return;
            auto emitting = self->emitUserLoaded(user);
            co_await std::move(emitting);
        });
}

// Takes the user by value so that it outlives the waits. If the factor lookup throws, nothing is
// emitted and the previous state stays.
QCoro::Task<void> MfaSettingsCubit::emitUserLoaded(firebase::User user)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<IMfaAccount> account = m_account;
    auto factors = getMfaInfo(user);
    QList<MfaInfo> mfaInfo = co_await std::move(factors);
    if (!*alive)
        co_return;
    // No renewal is forced here; when the second factor is enabled, loading the factors has just
    // renewed the token.
    auto tokenResult = account->idTokenResult(false);
    const firebase::IdTokenResult result = co_await std::move(tokenResult);
    if (!*alive)
        co_return;
    const QDateTime signInTime = result.authTime;
    // The limit itself still counts as recent. With a maximum age of 300 seconds and a clock at
    // 12:00:00, the limit is 11:55:00: a sign-in at 11:55:00 passes, one at 11:54:59 needs a new
    // sign-in.
    const QDateTime limit
        = async::toLocalDateTime(m_env.clock->now()).addSecs(-kMaxSignInAge.count());
    // Without a sign-in time the sign-in cannot be shown to be recent.
    const bool needsReAuthentication = !signInTime.isValid() || signInTime < limit;
    // A user event while the code view is shown (a renewed token, for instance) leaves the
    // enrolment in progress alone.
    if (state().asChallenge())
        co_return;
    // The challenge test above comes after both waits, so an enrolment that reached the code view
    // while this load was waiting is not overwritten.
    emit(MfaSettingsState::loaded(std::move(user), std::move(mfaInfo), needsReAuthentication));
}

// Three outcomes: a session without the second factor gets an empty list and no lookup, a refused
// lookup throws, and an answer without readable factors is logged and counts as an empty list.
QCoro::Task<QList<MfaInfo>> MfaSettingsCubit::getMfaInfo(firebase::User user)
{
    const std::shared_ptr<IMfaAccount> account = m_account;
    auto enabled = account->mfaEnabled();
    if (!co_await std::move(enabled))
        co_return QList<MfaInfo>();
    auto refreshing = account->idToken(true);
    const QString idToken = co_await std::move(refreshing);
    auto lookingUp = account->accountLookup(idToken);
    const ApiResponse answer = co_await std::move(lookingUp);
    if (!answer.success) {
        throw std::runtime_error(
            (QStringLiteral("Failed to load MFA info: ") + errorText(answer)).toStdString());
    }
    try {
        // A missing body becomes an empty object, which the reader rejects as holding no user, so
        // it ends in the same empty list.
        co_return mfaInfoOfLookup(answer.body.value_or(QJsonObject()));
    } catch (const MfaInfoFormatError &) {
        mfaSettingsCubitLog().info(QStringLiteral("No MFA info found for user ") + user.uid);
        co_return QList<MfaInfo>();
    }
}

// Failure shows a notice and leaves the state alone. Success emits the session with the phone
// number, because finishing the enrolment needs both again. Exceptions of other types pass to the
// caller.
QCoro::Task<void> MfaSettingsCubit::mfaEnroll(QString phoneNumber)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<IMfaAccount> account = m_account;
    mfaSettingsCubitLog().info(QStringLiteral("Starting MFA enrollment"));
    QString sessionInfo;
    try {
        auto starting = account->startMFAEnrollment(phoneNumber);
        sessionInfo = co_await std::move(starting);
    } catch (const firebase::FirebaseAuthException &e) {
        if (!*alive)
            co_return;
        mfaSettingsCubitLog().severe(QStringLiteral("Failed to start MFA enrollment: ") + e.code()
            + QStringLiteral(": ") + e.message());
        showNotice(e.message().isEmpty() ? kUnknownError : e.message());
        co_return;
    }
    if (!*alive)
        co_return;
    emit(MfaSettingsState::mfaChallenge(sessionInfo, phoneNumber));
}

// A refused code is caught and any other exception type leaves the coroutine. The flag carries the
// outcome past the handler, so that signing out happens only after the final alive test.
QCoro::Task<void> MfaSettingsCubit::completeMfaChallenge(
    QString code, QString phoneNumber, QString sessionInfo)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<IMfaAccount> account = m_account;
    bool accepted = false;
    try {
        auto finalizing = account->finalizeMFAEnrollment(code, phoneNumber, sessionInfo);
        co_await std::move(finalizing);
        accepted = true;
    } catch (const firebase::FirebaseAuthException &e) {
        if (!*alive)
            co_return;
        mfaSettingsCubitLog().warning(e.code() + QStringLiteral(": ") + e.message());
        showNotice(QStringLiteral("Code invalid"));
    }
    if (!*alive)
        co_return;
    if (accepted) {
        signOut();
        co_return;
    }
    // Offers the same session and number again, so another code can be tried without starting
    // over.
    emit(MfaSettingsState::mfaChallenge(sessionInfo, phoneNumber));
}

// A refusal by the service comes back as an answer, not an exception, so it is handled by testing
// success. The state does not change on refusal.
QCoro::Task<void> MfaSettingsCubit::mfaWithdraw(MfaInfo info)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<IMfaAccount> account = m_account;
    auto refreshing = account->idToken(true);
    const QString idToken = co_await std::move(refreshing);
    auto withdrawing = account->withdrawMFAEnrollment(idToken, info.mfaEnrollmentId);
    const ApiResponse answer = co_await std::move(withdrawing);
    if (!*alive)
        co_return;
    if (answer.success) {
        mfaSettingsCubitLog().info(QStringLiteral("MFA withdraw success"));
        signOut();
        co_return;
    }
    // The notice shows the bare error code, or "Unknown error" when that is empty, while the log
    // gets the longer text.
    const QString error = answer.errorCode();
    mfaSettingsCubitLog().warning(errorText(answer));
    showNotice(error.isEmpty() ? kUnknownError : error);
}

// Needs no alive flag, since nothing of this object is used after the wait.
QCoro::Task<void> MfaSettingsCubit::sendEmailVerification()
{
    const std::shared_ptr<IMfaAccount> account = m_account;
    auto sending = account->sendEmailVerification();
    co_await std::move(sending);
}

// The logout runs detached, so callers return without waiting for it and do not learn its result.
void MfaSettingsCubit::signOut()
{
    // Outside a running application there may be no session to end.
    if (m_loginCubit)
        async::startDetached(m_loginCubit->logout());
}

// Without a mounted messenger the text is dropped, not kept for later.
void MfaSettingsCubit::showNotice(const QString &text)
{
    if (m_env.messenger && m_env.messenger->isMounted())
        m_env.messenger->showSnackBar(text, std::chrono::seconds(4));
}

} // namespace kestrane::authentication
