#pragma once
// The state of the login page: the session's state as the page draws it, the typed e-mail and
// password, the sign-in, the code round and its resend, the demo project, the password-reset
// request, the registration and the page's notices.
//
// The composition root makes it with the application's session, account client and navigator;
// tests hand in theirs.

#include "async/subscription.h"
#include "features/authentication/credentials.h"
#include "features/authentication/login/login_services.h"
#include "features/authentication/login/registration.h"
#include "features/navigation/navigator.h"
#include "utils/qml/screen_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrane::authentication
{
class ScaffoldMessenger;
}

namespace kestrane::authentication::login
{

inline constexpr int kNoticeMs = 4000;
inline constexpr int kLoginDeniedNoticeMs = 8000;
// Shown when an authentication error carries no message.
extern const QString kUnknownError;

// The name of a state in the logs and tests ("initial", "signingIn", "mfaChallenge", ...).
QString stateName(const LoginState &state);

class LoginPageModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    // The session's state as the page draws it.
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // The masked phone number of the pending code round.
    Q_PROPERTY(QString phoneInfo READ phoneInfo NOTIFY stateChanged)
    // Registration mode; starts as `signUpRoute`.
    Q_PROPERTY(bool signUpMode READ signUpMode WRITE setSignUpMode NOTIFY signUpModeChanged)
    // Whether the page stands for the route "/signUp".
    Q_PROPERTY(bool signUpRoute READ signUpRoute WRITE setSignUpRoute NOTIFY signUpModeChanged)
    // The page's e-mail and password, kept trimmed.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool loggingIn READ loggingIn NOTIFY busyChanged)
    Q_PROPERTY(bool registering READ registering NOTIFY busyChanged)
    Q_PROPERTY(bool sendingReset READ sendingReset NOTIFY busyChanged)

public:
    // The nine states of the session.
    enum class State {
        Initial,
        LocalAuthPending,
        LocalAuthenticationFailed,
        SigningIn,
        LoggedIn,
        LoggedOut,
        WrongCredentials,
        MfaChallenge,
        SigningInWithMfa,
    };
    Q_ENUM(State)
    static State stateOf(const LoginState &state);

    struct Sources {
        std::shared_ptr<ILoginSession> session;
        std::shared_ptr<IAccountClient> accounts;
        std::shared_ptr<navigation::INavigator> navigator;
        ScaffoldMessenger *messenger = nullptr; // null: the root messenger
        std::optional<Credentials> demoAccount; // none: the settings
    };

    explicit LoginPageModel(Sources sources, QObject *parent = nullptr);
    ~LoginPageModel() override;

    State state() const { return stateOf(m_state); }
    const LoginState &loginState() const { return m_state; }
    QString phoneInfo() const;
    bool signUpMode() const { return m_signUpMode; }
    void setSignUpMode(bool on);
    bool signUpRoute() const { return m_signUpRoute; }
    void setSignUpRoute(bool on);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool loggingIn() const { return m_busy->loggingIn; }
    bool registering() const { return m_busy->registering; }
    bool sendingReset() const { return m_busy->sendingReset; }

    // LOGIN of the sign-in form (the fields already checked): stores the trimmed values and signs
    // in. Starts nothing while a sign-in is running.
    Q_INVOKABLE void logIn(const QString &email, const QString &password);
    QCoro::Task<void> logInTask(QString email, QString password);
    // The code round: the code with the pending credential.
    Q_INVOKABLE void completeMfa(const QString &code);
    // Resend: a new code with the e-mail and password of the last attempt.
    Q_INVOKABLE void resend();
    Q_INVOKABLE void showDemoProject();
    // Before a paste into the code field.
    Q_INVOKABLE void allowPaste();
    // SEND of the password-reset page; passwordResetSent follows unless the request failed or
    // the page was cancelled meanwhile.
    Q_INVOKABLE void requestPasswordReset(const QString &email);
    QCoro::Task<void> requestPasswordResetTask(QString email);
    // CANCEL of the password-reset page: a request still running ends without its notice.
    Q_INVOKABLE void cancelPasswordReset();
    // "Sign up" of the registration form (the fields already checked). Starts nothing while a
    // registration is running.
    Q_INVOKABLE void signUp(const QString &firstName, const QString &lastName, const QString &email,
        const QString &password);
    QCoro::Task<void> signUpTask(Registration::Form form);

Q_SIGNALS:
    void stateChanged();
    void signUpModeChanged();
    void emailChanged();
    void passwordChanged();
    void busyChanged();
    void passwordResetSent(const QString &email);
    // The registration ran to its end.
    void signedUp();

private:
    struct Busy {
        bool loggingIn = false;
        bool registering = false;
        bool sendingReset = false;
    };

    void start();
    // `announce`: whether the state is new to the page (and shows its notice), not the one the
    // session was in when the page was built.
    void onState(const LoginState &state, bool announce = true);
    void showNotice(const QString &text, int ms, const QString &actionLabel = {},
        std::function<void()> action = {});
    std::shared_ptr<ILoginSession> session() const;
    std::shared_ptr<IAccountClient> accounts() const;
    std::shared_ptr<navigation::INavigator> navigator() const;
    ScaffoldMessenger &messenger() const;

    Sources m_sources;
    LoginState m_state = LoginState::initial();
    std::optional<MFAInfoWithCredential> m_pendingCredential;
    bool m_signUpMode = false;
    bool m_signUpRoute = false;
    QString m_email;
    QString m_password;
    std::shared_ptr<Busy> m_busy = std::make_shared<Busy>();
    // Counts the reset requests and the cancellations: a request answers only while it is the
    // latest of them.
    quint64 m_resetRequests = 0;
    std::shared_ptr<Registration> m_registration;
    async::Subscription m_states;
};

} // namespace kestrane::authentication::login
