#pragma once
// Fakes for the Qt Quick Tests of the sign-in screens, registered in the QML module
// "KestraneTesting":
// - FakeLoginServices: the session, the account client and the navigator of the screens, handed
//   to them as their screens; it records every call, takes its state from the test and fails the
//   step the test names;
// - TestClock: installs a fake clock as the default clock while it lives; the test moves it.

#include "app/testing/recording_screens.h"
#include "async/clock.h"
#include "features/authentication/login/login_services.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace kestrane::test_support
{

class FakeLoginServices : public RecordingScreens,
                          public authentication::login::ILoginSession,
                          public authentication::login::IAccountClient
{
    Q_OBJECT
    // "login <email> <password>", "resend <email> <password>", "completeMfa <code>",
    // "resetPassword <email>", "createUser <email> <password>", "merge <uid> <json>",
    // "sendEmailVerification", "updateDisplayName <name>", "reauthenticate <email> <password>",
    // "updatePassword <password>", "go:<location>", in order.
    Q_PROPERTY(QStringList calls READ recorded NOTIFY changed)
    Q_PROPERTY(QString state READ stateText NOTIFY changed)
    // The masked number of the next challenge.
    Q_PROPERTY(QString phoneInfo MEMBER m_phoneInfo NOTIFY changed)
    // The call that fails next (its name as in `calls`), with an authentication error whose
    // message is `failMessage` ("merge" fails with a store error).
    Q_PROPERTY(QString failCall MEMBER m_failCall NOTIFY changed)
    Q_PROPERTY(QString failMessage MEMBER m_failMessage NOTIFY changed)
    // While set, a sign-in, registration step or reset request waits for release().
    Q_PROPERTY(bool hold MEMBER m_hold NOTIFY changed)
    Q_PROPERTY(QString uid MEMBER m_uid NOTIFY changed)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY changed)

public:
    explicit FakeLoginServices(QObject *parent = nullptr);

    QString stateText() const;
    Q_INVOKABLE void clear();
    // One of the nine state names; "mfaChallenge" makes a new pending sign-in each time.
    Q_INVOKABLE void setState(const QString &name);
    Q_INVOKABLE void release();

    // The sign-in screens' models over this fake.
    authentication::login::LoginPageModel *loginPage(QObject *owner) override;
    authentication::login::ChangePasswordModel *changePassword(QObject *owner) override;

    authentication::LoginState state() const override { return m_state; }
    async::Stream<authentication::LoginState> states() override { return m_states.stream(); }
    QCoro::Task<void> login(authentication::Credentials credentials, bool retry) override;
    QCoro::Task<void> completeMfaChallenge(
        QString code, authentication::MFAInfoWithCredential credential) override;
    QCoro::Task<void> resetPassword(QString email) override;

    QCoro::Task<QString> createUser(QString email, QString password) override;
    QString signedInUid() const override { return m_signedIn ? m_uid : QString(); }
    QString signedInEmail() const override { return m_signedIn ? m_email : QString(); }
    QCoro::Task<void> sendEmailVerification() override;
    QCoro::Task<void> updateDisplayName(QString displayName) override;
    QCoro::Task<void> reauthenticate(QString email, QString password) override;
    QCoro::Task<void> updatePassword(QString newPassword) override;
    QCoro::Task<void> mergeUserDocument(QString uid, QVariantMap fields) override;

Q_SIGNALS:
    void released();

private:
    QCoro::Task<void> step(QString call, QString name);

    authentication::LoginState m_state = authentication::LoginState::initial();
    async::StreamController<authentication::LoginState> m_states;
    QString m_phoneInfo = QStringLiteral("+*******1234");
    QString m_failCall;
    QString m_failMessage = QStringLiteral("The service refused it");
    bool m_hold = false;
    QString m_uid = QStringLiteral("new-user");
    QString m_email = QStringLiteral("ada@example.com");
    bool m_signedIn = true;
};

class TestClock : public QObject
{
    Q_OBJECT
public:
    explicit TestClock(QObject *parent = nullptr);
    ~TestClock() override;
    Q_INVOKABLE void advance(int milliseconds);
    Q_INVOKABLE int pendingTimers() const { return m_clock.pendingTimerCount(); }

private:
    async::FakeClock m_clock;
    async::ScopedDefaultClock m_default { m_clock };
};

} // namespace kestrane::test_support
