#pragma once
// The checks of the sign-in, registration, password-reset and password-change fields. Each gives
// the message to show under the field, or the empty text when the value is valid.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrane::authentication::login
{

// Refuses a new password that begins or ends with white space: the sign-in and the registration
// send the password trimmed, so such a password could never be used to sign in.
extern const QString kPasswordWithSurroundingBlanks;

// Contains "@" and "." (in any order; not trimmed).
QString checkEmail(const QString &text);
// At least 8 characters once trimmed.
QString checkPassword(const QString &text);
QString checkFirstName(const QString &text);
QString checkLastName(const QString &text);
// Registration: the trimmed repeat equals the new password as typed, and is long enough.
QString checkSignUpRepeat(const QString &repeat, const QString &newPassword);
// Password change: long enough, and without blanks around it.
QString checkNewPassword(const QString &text);
// Password change: the repeat equals the new password, both as typed, and is long enough.
QString checkChangeRepeat(const QString &repeat, const QString &newPassword);

// The checks for QML.
class LoginFormRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString email(const QString &text) const { return checkEmail(text); }
    Q_INVOKABLE QString password(const QString &text) const { return checkPassword(text); }
    Q_INVOKABLE QString firstName(const QString &text) const { return checkFirstName(text); }
    Q_INVOKABLE QString lastName(const QString &text) const { return checkLastName(text); }
    Q_INVOKABLE QString signUpRepeat(const QString &repeat, const QString &newPassword) const
    {
        return checkSignUpRepeat(repeat, newPassword);
    }
    Q_INVOKABLE QString newPassword(const QString &text) const { return checkNewPassword(text); }
    Q_INVOKABLE QString changeRepeat(const QString &repeat, const QString &newPassword) const
    {
        return checkChangeRepeat(repeat, newPassword);
    }
};

} // namespace kestrane::authentication::login
