#pragma once
// The second-factor settings' services for Qt Quick Tests, handed to the widget's hosts as their
// screens: a fake account configured from QML properties, a counting sign-out, a fake clock and a
// messenger of its own. Registered as FakeMfaServices in the QML module "KestraneTesting".

#include "app/screens.h"
#include "features/authentication/mfa_settings/mfa_settings_model.h"
#include "features/authentication/mfa_settings/testing/fake_mfa_account.h"
#include "features/authentication/scaffold_messenger.h"

#include <QObject>
#include <QStringList>

namespace kestrane::test_support
{

class QmlFakeMfaServices : public app::Screens
{
    Q_OBJECT
    // Read when the settings' model asks for the account.
    Q_PROPERTY(bool signedIn MEMBER m_signedIn NOTIFY changed)
    Q_PROPERTY(bool emailVerified MEMBER m_emailVerified NOTIFY changed)
    // The masked numbers of the enrolled factors (the token's claim "mfa_used" follows them).
    Q_PROPERTY(QStringList phones MEMBER m_phones NOTIFY changed)
    Q_PROPERTY(int signInSecondsAgo MEMBER m_signInSecondsAgo NOTIFY changed)
    // Read at each call: the enrolment start's error message ("" succeeds), whether the code is
    // refused, the withdrawal's error code ("" succeeds).
    Q_PROPERTY(QString startError MEMBER m_startError NOTIFY changed)
    Q_PROPERTY(bool rejectCode MEMBER m_rejectCode NOTIFY changed)
    Q_PROPERTY(QString withdrawError READ withdrawError WRITE setWithdrawError NOTIFY changed)
    // What the account was asked, in order; the sign-outs; the notice on screen.
    Q_PROPERTY(QStringList calls READ calls NOTIFY changed)
    Q_PROPERTY(int signOuts READ signOuts NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    // Timers on the fake clock that may still fire (the settings' refresh while it lives).
    Q_PROPERTY(int pendingTimers READ pendingTimers NOTIFY changed)

public:
    explicit QmlFakeMfaServices(QObject *parent = nullptr);

    // The settings over a new fake account made from the properties as they are now.
    authentication::MfaSettingsModel *mfaSettings(QObject *owner) override;

    QStringList calls() const { return m_account ? m_account->calls : QStringList(); }
    int signOuts() const { return m_signOut->count; }
    QString withdrawError() const { return m_withdrawError; }
    void setWithdrawError(const QString &code);
    QString notice() const { return m_messenger.text(); }
    int pendingTimers() const { return m_clock.pendingTimerCount(); }

    // Moves the fake clock.
    Q_INVOKABLE void advance(int milliseconds);
    // The next reload finds the address verified.
    Q_INVOKABLE void verifyEmailOnServer();
    // Forgets the calls.
    Q_INVOKABLE void clearCalls();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<authentication::IMfaAccount> mfaAccount();

    bool m_signedIn = true;
    bool m_emailVerified = true;
    QStringList m_phones;
    int m_signInSecondsAgo = 10;
    QString m_startError;
    bool m_rejectCode = false;
    QString m_withdrawError;
    async::FakeClock m_clock;
    authentication::ScaffoldMessenger m_messenger { &m_clock };
    std::shared_ptr<test_support::FakeMfaAccount> m_account;
    std::shared_ptr<test_support::CountingSignOut> m_signOut
        = std::make_shared<test_support::CountingSignOut>();
};

} // namespace kestrane::test_support
