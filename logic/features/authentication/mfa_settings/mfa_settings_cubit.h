#pragma once
// The state holder of the second-factor settings: follows the signed-in user and the enrolled
// factors (again every 10 seconds, so that a newly verified address shows up), enrols a phone
// number with the code sent to it and withdraws a factor. Enrolment and withdrawal end by signing
// the user out, so that the next sign-in carries the new state of the account.

#include "async/clock.h"
#include "async/subscription.h"
#include "features/authentication/mfa_settings/mfa_account.h"
#include "features/authentication/mfa_settings/mfa_settings_state.h"
#include "state/cubit.h"

#include <QCoroTask>

#include <memory>

namespace kestrane::navigation
{
class ISignOut;
}

namespace kestrane::authentication
{

class ScaffoldMessenger;

class MfaSettingsCubit : public state::Cubit<MfaSettingsState>
{
    Q_OBJECT
public:
    struct Environment {
        ScaffoldMessenger *messenger = nullptr; // null: rootScaffoldMessengerKey()
        async::Clock *clock = nullptr; // null: the default clock
    };

    // The refresh period and the age from which a sign-in counts as too old.
    static constexpr async::Duration kRefreshPeriod { 10'000 };
    static constexpr std::chrono::seconds kMaxSignInAge { 180 };

    // loginCubit signs the user out; account is the signed-in account (a FirebaseMfaAccount of
    // the default app when null).
    MfaSettingsCubit(
        std::shared_ptr<navigation::ISignOut> loginCubit, std::shared_ptr<IMfaAccount> account);
    MfaSettingsCubit(std::shared_ptr<navigation::ISignOut> loginCubit,
        std::shared_ptr<IMfaAccount> account, Environment environment);
    ~MfaSettingsCubit() override;

    // Starts the enrolment of the number: proves the application and sends the code.
    QCoro::Task<void> mfaEnroll(QString phoneNumber);
    // Finishes the enrolment with the code, then signs out.
    QCoro::Task<void> completeMfaChallenge(QString code, QString phoneNumber, QString sessionInfo);
    // Withdraws the factor, then signs out.
    QCoro::Task<void> mfaWithdraw(MfaInfo info);
    QCoro::Task<void> sendEmailVerification();
    // Cancels the user subscription and the timer, then closes.
    void close() override;

private:
    void init();
    void onTick();
    QCoro::Task<void> emitUserLoaded(firebase::User user);
    QCoro::Task<QList<MfaInfo>> getMfaInfo(firebase::User user);
    void signOut();
    void showNotice(const QString &text);

    std::shared_ptr<navigation::ISignOut> m_loginCubit;
    std::shared_ptr<IMfaAccount> m_account;
    Environment m_env;
    async::Subscription m_userChanges;
    async::TimerHandle m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The enrolled factors of an "accounts:lookup" answer: "users"[0]["mfaInfo"], each entry read
// as MfaInfo, in the answer's order. A factor without "displayName" reads as one with the empty
// name. Throws MfaInfoFormatError when the answer holds no such list or an entry is unreadable.
QList<MfaInfo> mfaInfoOfLookup(const QJsonObject &answer);

} // namespace kestrane::authentication
