#pragma once
// The state of the second-factor settings: nothing known yet, the signed-in user with the
// enrolled factors, or an enrolment waiting for the code sent to a phone.

#include "features/authentication/mfa/mfa_info.h"
#include "firebase/auth/auth_types.h"

#include <QList>
#include <QString>

#include <variant>

namespace kestrane::authentication
{

struct MfaSettingsInitial {
    bool operator==(const MfaSettingsInitial &) const = default;
};

struct MfaSettingsLoaded {
    firebase::User user;
    QList<MfaInfo> mfaInfo;
    // The last sign-in is more than 180 seconds old.
    bool needsReAuthentication = false;
    bool operator==(const MfaSettingsLoaded &) const = default;
};

struct MfaSettingsChallenge {
    // The identity service's text of the enrolment, sent back with the code.
    QString sessionInfo;
    QString phoneNumber;
    bool operator==(const MfaSettingsChallenge &) const = default;
};

class MfaSettingsState
{
public:
    MfaSettingsState() = default;
    MfaSettingsState(MfaSettingsInitial s)
        : m_value(s)
    {
    }
    MfaSettingsState(MfaSettingsLoaded s)
        : m_value(std::move(s))
    {
    }
    MfaSettingsState(MfaSettingsChallenge s)
        : m_value(std::move(s))
    {
    }

    static MfaSettingsState initial() { return MfaSettingsInitial {}; }
    static MfaSettingsState loaded(
        firebase::User user, QList<MfaInfo> mfaInfo, bool needsReAuthentication)
    {
        return MfaSettingsLoaded { std::move(user), std::move(mfaInfo), needsReAuthentication };
    }
    static MfaSettingsState mfaChallenge(QString sessionInfo, QString phoneNumber)
    {
        return MfaSettingsChallenge { std::move(sessionInfo), std::move(phoneNumber) };
    }

    bool isInitial() const { return std::holds_alternative<MfaSettingsInitial>(m_value); }
    const MfaSettingsLoaded *asLoaded() const { return std::get_if<MfaSettingsLoaded>(&m_value); }
    const MfaSettingsChallenge *asChallenge() const
    {
        return std::get_if<MfaSettingsChallenge>(&m_value);
    }

    QString toString() const;
    bool operator==(const MfaSettingsState &) const = default;

private:
    std::variant<MfaSettingsInitial, MfaSettingsLoaded, MfaSettingsChallenge> m_value;
};

} // namespace kestrane::authentication
