/*
 * Lets QML tests build the settings on fake services and steer them through one object. Each
 * request for a model makes a new fake account from the present settings and remembers it, and the
 * later setters act on that latest account. The object owns the clock and messenger and is
 * captured by the account's callbacks, so it has to outlive the models it hands out.
 */
#include "features/authentication/mfa_settings/testing/qml_fake_mfa_services.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace kestrane::test_support
{

using authentication::ApiResponse;

QmlFakeMfaServices::QmlFakeMfaServices(QObject *parent)
    : app::Screens(parent)
{
    m_messenger.setMounted(true);
    connect(&m_messenger, &authentication::ScaffoldMessenger::currentChanged, this,
        &QmlFakeMfaServices::changed);
}

authentication::MfaSettingsModel *QmlFakeMfaServices::mfaSettings(QObject *owner)
{
    authentication::MfaSettingsModel::Sources sources;
    sources.signOut = m_signOut;
    sources.account = mfaAccount();
    sources.environment.clock = &m_clock;
    sources.environment.messenger = &m_messenger;
    return new authentication::MfaSettingsModel(std::move(sources), owner);
}

std::shared_ptr<authentication::IMfaAccount> QmlFakeMfaServices::mfaAccount()
{
    auto account = std::make_shared<test_support::FakeMfaAccount>();
    // The fake starts with a verified user, so the signed-out case has to clear it first.
    account->user.reset();
    if (m_signedIn)
        account->user = test_support::verifiedUser(m_emailVerified);
    // Fixed when the account is made; advancing the clock afterwards makes the sign-in older.
    account->authTime = async::toLocalDateTime(m_clock.now()).addSecs(-m_signInSecondsAgo);
    QList<authentication::MfaInfo> factors;
    for (int i = 0; i < m_phones.size(); ++i)
        factors.append(test_support::factor(QStringLiteral("f-%1").arg(i + 1), m_phones[i]));
    account->mfaClaim = !factors.isEmpty();
    account->lookup = ApiResponse::ok(test_support::lookupAnswer(factors));
    // The error text is read when an enrolment starts, so a test can set it after the model
    // exists.
    account->onStart = [this](const QString &) {
        if (!m_startError.isEmpty())
            throw test_support::authError(QStringLiteral("unknown-error"), m_startError);
        return QStringLiteral("session-1");
    };
    account->onFinalize = [this](const QString &) {
        if (m_rejectCode)
            throw test_support::authError(
                QStringLiteral("unknown-error"), QStringLiteral("INVALID_CODE"));
    };
    m_account = account;
    // Carries an error chosen earlier over to the new account, whose answer would otherwise be a
    // success.
    setWithdrawError(m_withdrawError);
    return account;
}

void QmlFakeMfaServices::advance(int milliseconds)
{
    m_clock.advance(std::chrono::milliseconds(milliseconds));
    Q_EMIT changed();
}

void QmlFakeMfaServices::setWithdrawError(const QString &code)
{
    m_withdrawError = code;
    if (m_account)
        m_account->withdrawAnswer = code.isEmpty()
            ? ApiResponse::ok(QJsonObject())
            : ApiResponse::failure(
                channels::PlatformException(code, QStringLiteral("INVALID_ARGUMENT")));
    Q_EMIT changed();
}

// Changes only what the next reload() brings; until then the signed-in user stays as it was.
void QmlFakeMfaServices::verifyEmailOnServer()
{
    if (m_account)
        m_account->reloaded = test_support::verifiedUser(true);
}

void QmlFakeMfaServices::clearCalls()
{
    if (m_account)
        m_account->calls.clear();
    Q_EMIT changed();
}

} // namespace kestrane::test_support

static void registerFakeMfaServices()
{
    qmlRegisterType<kestrane::test_support::QmlFakeMfaServices>(
        "KestraneTesting", 1, 0, "FakeMfaServices");
}

// Runs when the application object is created, so the type is known before a test loads its QML.
Q_COREAPP_STARTUP_FUNCTION(registerFakeMfaServices)
