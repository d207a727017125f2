/*
 * Renders a session state as readable text by visiting its variant with one overload for each
 * alternative.
 */
#include "features/authentication/login_state.h"

namespace kestrane::authentication
{

QString LoginState::toString() const
{
    // There is no catch-all overload, so an alternative added to the variant without an overload
    // here stops the build instead of printing something wrong.
    struct Visitor {
        QString operator()(const Initial &) const { return QStringLiteral("LoginState.initial()"); }
        QString operator()(const LocalAuthPending &) const
        {
            return QStringLiteral("LoginState.localAuthPending()");
        }
        QString operator()(const LocalAuthenticationFailed &s) const
        {
            // A uid of "u1" gives "LoginState.localAuthenticationFailed(uid: u1)".
            return QStringLiteral("LoginState.localAuthenticationFailed(uid: ") + s.uid
                + QLatin1Char(')');
        }
        QString operator()(const SigningIn &) const
        {
            return QStringLiteral("LoginState.signingIn()");
        }
        QString operator()(const LoggedIn &s) const
        {
            // The user's own toString() decides how much of the account shows up wherever this
            // text is written.
            return QStringLiteral("LoginState.loggedIn(user: ") + s.user.toString()
                + QLatin1Char(')');
        }
        QString operator()(const LoggedOut &) const
        {
            return QStringLiteral("LoginState.loggedOut()");
        }
        QString operator()(const WrongCredentials &) const
        {
            return QStringLiteral("LoginState.wrongCredentials()");
        }
        QString operator()(const MfaChallenge &s) const
        {
            // The flag is spelled out as a word because a bool cannot be appended to a QString as
            // "true" or "false".
            return QStringLiteral("LoginState.mfaChallenge(mfaInfoWithCredential: ")
                + s.mfaInfoWithCredential.toString() + QStringLiteral(", error: ")
                + (s.error ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
        }
        QString operator()(const SigningInWithMfa &) const
        {
            return QStringLiteral("LoginState.signingInWithMfa()");
        }
    };
    return std::visit(Visitor {}, value);
}

} // namespace kestrane::authentication
