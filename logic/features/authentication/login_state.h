/*
 * Models the session as a variant of small structs, so data such as the signed-in user exists only
 * while its state is the current one. The static factories build the values and toString() renders
 * them. The defaulted comparisons make two values equal when they hold the same alternative with
 * equal data.
 */
#pragma once
// The nine states of the session.

#include "features/authentication/mfa/mfa_info_with_credential.h"
#include "features/users/user_info.h"
#include "state/closed_state.h"

#include <QString>

#include <variant>

namespace kestrane::authentication
{

struct LoginState : state::ClosedState<LoginState> {
    using Initial = state::Initial;
    // A state without data: two of them are equal, and the alternative held by the variant is the
    // whole information.
    struct LocalAuthPending {
        bool operator==(const LocalAuthPending &) const = default;
    };
    struct LocalAuthenticationFailed {
        QString uid;
        bool operator==(const LocalAuthenticationFailed &) const = default;
    };
    struct SigningIn {
        bool operator==(const SigningIn &) const = default;
    };
    struct LoggedIn {
        users::UserInfo user;
        bool operator==(const LoggedIn &) const = default;
    };
    struct LoggedOut {
        bool operator==(const LoggedOut &) const = default;
    };
    struct WrongCredentials {
        bool operator==(const WrongCredentials &) const = default;
    };
    struct MfaChallenge {
        MFAInfoWithCredential mfaInfoWithCredential;
        // Takes part in the comparison, so the same challenge with and without an error counts as
        // two different states.
        bool error = false;
        bool operator==(const MfaChallenge &) const = default;
    };
    struct SigningInWithMfa {
        bool operator==(const SigningInWithMfa &) const = default;
    };

    using Variant = std::variant<Initial, LocalAuthPending, LocalAuthenticationFailed, SigningIn,
        LoggedIn, LoggedOut, WrongCredentials, MfaChallenge, SigningInWithMfa>;
    // A default-constructed variant holds its first alternative, so Initial has to stay first in
    // the list.
    Variant value;

    // The empty braces initialise the ClosedState base and the second element the variant. This
    // works only while LoginState is an aggregate; a constructor declared here would break the
    // factories.
    static LoginState initial() { return { {}, Initial {} }; }
    static LoginState localAuthPending() { return { {}, LocalAuthPending {} }; }
    static LoginState localAuthenticationFailed(QString uid)
    {
        return { {}, LocalAuthenticationFailed { std::move(uid) } };
    }
    static LoginState signingIn() { return { {}, SigningIn {} }; }
    static LoginState loggedIn(users::UserInfo user)
    {
        return { {}, LoggedIn { std::move(user) } };
    }
    static LoginState loggedOut() { return { {}, LoggedOut {} }; }
    static LoginState wrongCredentials() { return { {}, WrongCredentials {} }; }
    static LoginState mfaChallenge(MFAInfoWithCredential info, bool error)
    {
        return { {}, MfaChallenge { std::move(info), error } };
    }
    static LoginState signingInWithMfa() { return { {}, SigningInWithMfa {} }; }

    QString toString() const;
    // Compares the base and then the variant. Different alternatives are unequal even when both
    // are empty, so loggedOut() differs from initial().
    bool operator==(const LoginState &) const = default;
};

} // namespace kestrane::authentication
