/*
 * Plays the session and the account client for the tests of the sign-in screens, and registers a
 * test clock beside them. Each asynchronous operation goes through step(), which records the call,
 * waits if the test holds it and then throws if the test chose it to fail. The session state moves
 * only through setState(): login() and completeMfaChallenge() finish without changing it, so the
 * test has to set the state that should follow.
 */
#include "features/authentication/login/testing/fake_login_services.h"

#include "features/authentication/login/change_password_model.h"
#include "features/authentication/login/login_page_model.h"
#include "firebase/auth/auth_exception.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

#include <stdexcept>

namespace kestrane::test_support
{

FakeLoginServices::FakeLoginServices(QObject *parent)
    : RecordingScreens(parent)
{
}

authentication::login::LoginPageModel *FakeLoginServices::loginPage(QObject *owner)
{
    // The aliasing constructor with an empty owner gives a shared_ptr that points at this fake
    // without owning it: dropping the last copy deletes nothing. The fake therefore has to outlive
    // the model, which gets the same pointer for all three services.
    const std::shared_ptr<FakeLoginServices> self(std::shared_ptr<void>(), this);
    return new authentication::login::LoginPageModel({ self, self, self }, owner);
}

authentication::login::ChangePasswordModel *FakeLoginServices::changePassword(QObject *owner)
{
    // Doesn't own the fake either, as in loginPage().
    return new authentication::login::ChangePasswordModel(
        std::shared_ptr<authentication::login::IAccountClient>(std::shared_ptr<void>(), this),
        nullptr, owner);
}

QString FakeLoginServices::stateText() const
{
    return m_state.toString();
}

void FakeLoginServices::clear()
{
    // The session state, the uid, the e-mail and the signed-in flag stay as they are. A step that
    // is already waiting isn't woken by clearing m_hold; that takes release().
    forgetRecord();
    m_failCall.clear();
    m_hold = false;
    Q_EMIT changed();
}

void FakeLoginServices::setState(const QString &name)
{
    // Built once, at the first call. The challenge can't be in this table, because it takes the
    // phoneInfo the test has set by then.
    static const QMap<QString, authentication::LoginState> plain {
        { QStringLiteral("initial"), authentication::LoginState::initial() },
        { QStringLiteral("localAuthPending"), authentication::LoginState::localAuthPending() },
        { QStringLiteral("localAuthenticationFailed"),
            authentication::LoginState::localAuthenticationFailed(QStringLiteral("uid-1")) },
        { QStringLiteral("signingIn"), authentication::LoginState::signingIn() },
        { QStringLiteral("loggedIn"), authentication::LoginState::loggedIn(users::UserInfo {}) },
        { QStringLiteral("loggedOut"), authentication::LoginState::loggedOut() },
        { QStringLiteral("wrongCredentials"), authentication::LoginState::wrongCredentials() },
        { QStringLiteral("signingInWithMfa"), authentication::LoginState::signingInWithMfa() },
    };
    if (name == QStringLiteral("mfaChallenge")) {
        m_state = authentication::LoginState::mfaChallenge(
            authentication::MFAInfoWithCredential(QStringLiteral("pending"),
                QJsonObject { { QStringLiteral("phoneInfo"), m_phoneInfo },
                    { QStringLiteral("mfaEnrollmentId"), QStringLiteral("factor-1") } }),
            false);
    } else if (plain.contains(name)) {
        m_state = plain.value(name);
    } else {
        // A misspelt name ends here, before the state has changed or a listener has heard of it.
        throw std::invalid_argument("No such state: " + name.toStdString());
    }
    // m_state is set before this, so a listener that asks state() gets the same state as the one
    // it is handed.
    m_states.add(m_state);
    Q_EMIT changed();
}

void FakeLoginServices::release()
{
    Q_EMIT released();
}

// `call` is the full text for the record, `name` the bare one that failCall is compared with.
QCoro::Task<void> FakeLoginServices::step(QString call, QString name)
{
    // Recorded before the wait, so a test can see that a call has arrived while it is still held.
    record(call);
    if (m_hold)
        co_await qCoro(this, &FakeLoginServices::released);
    // Checked after the wait, so a test can still choose the failure while the step is held. A
    // failure is used up when it strikes: with failCall "login" the first login throws and the
    // second one passes.
    if (m_failCall == name) {
        m_failCall.clear();
        if (name == QStringLiteral("merge"))
            throw std::runtime_error("The write was refused");
        throw firebase::FirebaseAuthException(QStringLiteral("refused"), m_failMessage);
    }
}

QCoro::Task<void> FakeLoginServices::login(authentication::Credentials credentials, bool retry)
{
    // A retry is recorded as "resend ..." but still fails under the name "login".
    auto t = step((retry ? QStringLiteral("resend ") : QStringLiteral("login ")) + credentials.acct
            + QLatin1Char(' ') + credentials.spwd,
        QStringLiteral("login"));
    co_await std::move(t);
}

QCoro::Task<void> FakeLoginServices::completeMfaChallenge(
    QString code, authentication::MFAInfoWithCredential credential)
{
    // A code sent outside a challenge, or with another credential than the one in the state, is a
    // mistake of the caller. It throws before step(), so the call isn't recorded and failCall
    // stays set.
    if (const auto *challenge = m_state.as<authentication::LoginState::MfaChallenge>();
        !challenge || !(challenge->mfaInfoWithCredential == credential))
        throw std::logic_error("The code was sent with another pending sign-in");
    auto t = step(QStringLiteral("completeMfa ") + code, QStringLiteral("completeMfa"));
    co_await std::move(t);
}

QCoro::Task<void> FakeLoginServices::resetPassword(QString email)
{
    auto t = step(QStringLiteral("resetPassword ") + email, QStringLiteral("resetPassword"));
    co_await std::move(t);
}

QCoro::Task<QString> FakeLoginServices::createUser(QString email, QString password)
{
    auto t = step(QStringLiteral("createUser ") + email + QLatin1Char(' ') + password,
        QStringLiteral("createUser"));
    co_await std::move(t);
    // Changed only once step() has passed, so a refused creation leaves the earlier e-mail in
    // place.
    m_email = email;
    m_signedIn = true;
    // A copy: GCC 12 moves from a member named in co_return.
    const QString uid = m_uid;
    co_return uid;
}

QCoro::Task<void> FakeLoginServices::sendEmailVerification()
{
    auto t = step(QStringLiteral("sendEmailVerification"), QStringLiteral("sendEmailVerification"));
    co_await std::move(t);
}

QCoro::Task<void> FakeLoginServices::updateDisplayName(QString displayName)
{
    auto t = step(
        QStringLiteral("updateDisplayName ") + displayName, QStringLiteral("updateDisplayName"));
    co_await std::move(t);
}

QCoro::Task<void> FakeLoginServices::reauthenticate(QString email, QString password)
{
    auto t = step(QStringLiteral("reauthenticate ") + email + QLatin1Char(' ') + password,
        QStringLiteral("reauthenticate"));
    co_await std::move(t);
}

QCoro::Task<void> FakeLoginServices::updatePassword(QString newPassword)
{
    auto t
        = step(QStringLiteral("updatePassword ") + newPassword, QStringLiteral("updatePassword"));
    co_await std::move(t);
}

QCoro::Task<void> FakeLoginServices::mergeUserDocument(QString uid, QVariantMap fields)
{
    // QVariantMap and QJsonObject keep their keys sorted, so the recorded text doesn't depend on
    // the order of insertion: a registration gives "email", "firstName", "lastName".
    const QString json = QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(fields)).toJson(QJsonDocument::Compact));
    auto t
        = step(QStringLiteral("merge ") + uid + QLatin1Char(' ') + json, QStringLiteral("merge"));
    co_await std::move(t);
}

TestClock::TestClock(QObject *parent)
    : QObject(parent)
{
}

TestClock::~TestClock() = default;

void TestClock::advance(int milliseconds)
{
    m_clock.advance(std::chrono::milliseconds(milliseconds));
}

} // namespace kestrane::test_support

static void registerLoginTestingTypes()
{
    using namespace kestrane::test_support;
    // Tests reach both types with `import KestraneTesting 1.0`; the name and the version have to
    // match that line.
    qmlRegisterType<FakeLoginServices>("KestraneTesting", 1, 0, "FakeLoginServices");
    qmlRegisterType<TestClock>("KestraneTesting", 1, 0, "TestClock");
}

// Runs while the QCoreApplication is being constructed, so the types are known before an engine
// loads a test, with no call from main().
Q_COREAPP_STARTUP_FUNCTION(registerLoginTestingTypes)
