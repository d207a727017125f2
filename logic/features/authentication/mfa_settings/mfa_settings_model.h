#pragma once
// The QML face of the second-factor settings: makes its own MfaSettingsCubit and closes it when it
// goes, and gives the widget the rows to show for the state.
//
// The composition root makes it with the application's session and the default app's account;
// tests hand in theirs.

#include "async/clock.h"
#include "features/authentication/mfa_settings/mfa_settings_cubit.h"
#include "utils/qml/screen_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::authentication
{

// The rows of the loaded list, in order: maps with "kind" ("emailVerified", "emailNotVerified",
// "enabled", "gap", "loginTooOld", "phoneEntry", "factor") and, for a factor, "mfaEnrollmentId",
// "phoneInfo" and "enrolledAt" (the enrolment time as text). Empty for the other states.
QVariantList mfaSettingsRows(const MfaSettingsState &state);

// "2024-05-03 14:22:01.123" with a trailing "Z" for a time in UTC.
QString standardDateTimeText(const QDateTime &time);

class MfaSettingsModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
    Q_PROPERTY(bool needsReAuthentication READ needsReAuthentication NOTIFY stateChanged)
    // The number being enrolled while the code view is shown.
    Q_PROPERTY(QString challengePhoneNumber READ challengePhoneNumber NOTIFY stateChanged)
    // True while an enrolment start waits for the application proof and the code.
    Q_PROPERTY(bool enrolling READ enrolling NOTIFY enrollingChanged)

public:
    // Nothing loaded yet, the settings, or the code view of an enrolment.
    enum class State { Initial, Loaded, MfaChallenge };
    Q_ENUM(State)

    struct Sources {
        std::shared_ptr<navigation::ISignOut> signOut;
        std::shared_ptr<IMfaAccount> account;
        MfaSettingsCubit::Environment environment;
    };

    explicit MfaSettingsModel(Sources sources, QObject *parent = nullptr);
    ~MfaSettingsModel() override;

    State state() const;
    QVariantList rows() const;
    bool needsReAuthentication() const;
    QString challengePhoneNumber() const;
    bool enrolling() const { return m_enrolling; }
    MfaSettingsCubit *cubit() const { return m_cubit.get(); }

    // The widget's actions; each starts the state holder's step (errors go to the error guard).
    Q_INVOKABLE void enroll(const QString &phoneNumber);
    // The code view's sixth character: the code with the state's number and session.
    Q_INVOKABLE void submitCode(const QString &code);
    // The confirmed withdrawal of the listed factor with this id.
    Q_INVOKABLE void withdraw(const QString &mfaEnrollmentId);
    Q_INVOKABLE void sendEmailVerification();
    Q_INVOKABLE void logout();

Q_SIGNALS:
    void stateChanged();
    void enrollingChanged();

private:
    std::shared_ptr<navigation::ISignOut> m_signOut; // before the state holder, which takes a copy
    std::unique_ptr<MfaSettingsCubit> m_cubit;
    bool m_enrolling = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kestrane::authentication
