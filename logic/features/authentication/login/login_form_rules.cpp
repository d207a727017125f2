/*
 * Checks the form fields one value at a time and answers with a localized message, or with an
 * empty text for a valid value. The repeat and new-password checks build on checkPassword, so the
 * minimum length is kept in one place.
 */
#include "features/authentication/login/login_form_rules.h"

#include "generated/l10n/l10n.h"

namespace kestrane::authentication::login
{

const QString kPasswordWithSurroundingBlanks
    = QStringLiteral("The password must not begin or end with a blank");

namespace
{

constexpr qsizetype kMinimumPasswordLength = 8;

std::shared_ptr<l10n::S> texts()
{
    return l10n::S::current();
}

} // namespace

QString checkEmail(const QString &text)
{
    if (text.contains(QLatin1Char('@')) && text.contains(QLatin1Char('.')))
        return QString();
    return texts()->login_no_valid_email_address();
}

QString checkPassword(const QString &text)
{
    // Blanks around the text do not count: seven letters between two blanks are nine characters
    // but are refused.
    if (text.trimmed().size() >= kMinimumPasswordLength)
        return QString();
    return texts()->login_password_is_too_short();
}

QString checkFirstName(const QString &text)
{
    return text.isEmpty() ? texts()->invite_please_enter_a_name() : QString();
}

QString checkLastName(const QString &text)
{
    return text.isEmpty() ? texts()->invite_please_enter_a_last_name() : QString();
}

QString checkSignUpRepeat(const QString &repeat, const QString &newPassword)
{
    // Only the repeat is trimmed, so a new password typed with a blank at its end matches no
    // repeat and is refused here.
    if (repeat.trimmed() != newPassword)
        return texts()->login_passwords_do_not_match_error();
    return checkPassword(repeat);
}

QString checkNewPassword(const QString &text)
{
    const QString tooShort = checkPassword(text);
    if (!tooShort.isEmpty())
        return tooShort;
    return text.trimmed() == text ? QString() : kPasswordWithSurroundingBlanks;
}

QString checkChangeRepeat(const QString &repeat, const QString &newPassword)
{
    if (repeat != newPassword)
        return texts()->login_passwords_dont_match();
    return checkPassword(repeat);
}

} // namespace kestrane::authentication::login
