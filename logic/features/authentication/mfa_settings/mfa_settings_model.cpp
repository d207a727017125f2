/*
 * Turns the settings cubit's state into rows and flags for QML, and the widget's actions into
 * detached tasks. The getters here keep no copy: they read the cubit's present state, so the one
 * stateChanged relayed from the cubit refreshes them all. Actions that need a particular state
 * check for it first and otherwise do nothing. Enrolment also keeps a busy flag, which its task
 * clears only while the shared alive marker says that the model still exists.
 */
#include "features/authentication/mfa_settings/mfa_settings_model.h"

#include "async/tasks.h"
#include "features/navigation/navigator.h"

namespace kestrane::authentication
{

// A UTC time gives "2024-05-01 09:30:00.250Z"; a local time, or one with a fixed offset, gets no
// suffix.
QString standardDateTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
        + (time.timeSpec() == Qt::UTC ? QStringLiteral("Z") : QString());
}

QVariantList mfaSettingsRows(const MfaSettingsState &state)
{
    const MfaSettingsLoaded *loaded = state.asLoaded();
    if (!loaded)
        return {};
    auto row = [](const char *kind) {
        return QVariantMap { { QStringLiteral("kind"), QString::fromLatin1(kind) } };
    };
    const bool verified = loaded->user.emailVerified;
    const bool enrolled = !loaded->mfaInfo.isEmpty();
    // A verified user with a recent sign-in and no factor gets emailVerified, gap, phoneEntry;
    // with one factor it is emailVerified, enabled, gap, factor. An enrolled user gets no
    // loginTooOld row, so there the age of the sign-in shows only through needsReAuthentication().
    QVariantList rows;
    rows.append(row(verified ? "emailVerified" : "emailNotVerified"));
    if (enrolled)
        rows.append(row("enabled"));
    rows.append(row("gap"));
    if (loaded->needsReAuthentication && !enrolled)
        rows.append(row("loginTooOld"));
    if (verified && !enrolled && !loaded->needsReAuthentication)
        rows.append(row("phoneEntry"));
    for (const MfaInfo &info : loaded->mfaInfo) {
        QVariantMap factor = row("factor");
        factor.insert(QStringLiteral("mfaEnrollmentId"), info.mfaEnrollmentId);
        factor.insert(QStringLiteral("phoneInfo"), info.phoneInfo);
        factor.insert(QStringLiteral("enrolledAt"), standardDateTimeText(info.enrolledAt));
        rows.append(factor);
    }
    return rows;
}

MfaSettingsModel::MfaSettingsModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_signOut(sources.signOut)
    , m_cubit(std::make_unique<MfaSettingsCubit>(
          std::move(sources.signOut), std::move(sources.account), sources.environment))
{
    connect(m_cubit.get(), &state::CubitBase::stateChanged, this, &MfaSettingsModel::stateChanged);
}

// The marker is lowered before the cubit closes, so an enrolment task that ends during the close
// or later leaves this model alone.
MfaSettingsModel::~MfaSettingsModel()
{
    *m_alive = false;
    if (m_cubit)
        m_cubit->close();
}

MfaSettingsModel::State MfaSettingsModel::state() const
{
    if (m_cubit->state().isInitial())
        return State::Initial;
    return m_cubit->state().asLoaded() ? State::Loaded : State::MfaChallenge;
}

QVariantList MfaSettingsModel::rows() const
{
    return m_cubit ? mfaSettingsRows(m_cubit->state()) : QVariantList();
}

bool MfaSettingsModel::needsReAuthentication() const
{
    const MfaSettingsLoaded *loaded = m_cubit ? m_cubit->state().asLoaded() : nullptr;
    return loaded && loaded->needsReAuthentication;
}

QString MfaSettingsModel::challengePhoneNumber() const
{
    const MfaSettingsChallenge *challenge = m_cubit ? m_cubit->state().asChallenge() : nullptr;
    return challenge ? challenge->phoneNumber : QString();
}

void MfaSettingsModel::enroll(const QString &phoneNumber)
{
    if (!m_cubit || m_enrolling)
        return;
    // Raised before the task starts, because the task may already finish within this call and
    // would then clear the flag too early.
    m_enrolling = true;
    Q_EMIT enrollingChanged();
    async::startDetached(
        [cubit = m_cubit.get(), alive = m_alive, self = this, phoneNumber]() -> QCoro::Task<void> {
            // Clearing the flag in a destructor covers an exception from mfaEnroll() as well as a
            // normal end; otherwise one failed start would block every later enroll().
            struct Done {
                std::shared_ptr<bool> alive;
                MfaSettingsModel *self;
                ~Done()
                {
                    if (!*alive)
                        return;
                    self->m_enrolling = false;
                    Q_EMIT self->enrollingChanged();
                }
            } done { alive, self };
            auto enrolling = cubit->mfaEnroll(phoneNumber);
            co_await std::move(enrolling);
        });
}

void MfaSettingsModel::submitCode(const QString &code)
{
    const MfaSettingsChallenge *challenge = m_cubit ? m_cubit->state().asChallenge() : nullptr;
    if (!challenge)
        return;
    async::startDetached(
        m_cubit->completeMfaChallenge(code, challenge->phoneNumber, challenge->sessionInfo));
}

void MfaSettingsModel::withdraw(const QString &mfaEnrollmentId)
{
    const MfaSettingsLoaded *loaded = m_cubit ? m_cubit->state().asLoaded() : nullptr;
    // A sign-in that is too old withdraws nothing: the widget asks for a new sign-in instead.
    if (!loaded || loaded->needsReAuthentication)
        return;
    // The whole listed factor is handed on, not just its id; an id that is not in the present list
    // starts nothing.
    for (const MfaInfo &info : loaded->mfaInfo) {
        if (info.mfaEnrollmentId == mfaEnrollmentId) {
            async::startDetached(m_cubit->mfaWithdraw(info));
            return;
        }
    }
}

void MfaSettingsModel::sendEmailVerification()
{
    if (m_cubit)
        async::startDetached(m_cubit->sendEmailVerification());
}

void MfaSettingsModel::logout()
{
    if (m_signOut)
        async::startDetached(m_signOut->logout());
}

} // namespace kestrane::authentication
