/*
 * Gives the settings state a readable text, with one form for each alternative of the variant and
 * the factors written by their own toString().
 */
#include "features/authentication/mfa_settings/mfa_settings_state.h"

#include <QStringList>

namespace kestrane::authentication
{

QString MfaSettingsState::toString() const
{
    // At most one of the two pointers is set, so the order of the checks does not matter, and
    // initial is what remains. Without factors the loaded text has "mfaInfo: []".
    if (const MfaSettingsLoaded *loaded = asLoaded()) {
        QStringList factors;
        for (const MfaInfo &info : loaded->mfaInfo)
            factors.append(info.toString());
        return QStringLiteral("MfaSettingsState.loaded(user: ") + loaded->user.toString()
            + QStringLiteral(", mfaInfo: [") + factors.join(QStringLiteral(", "))
            + QStringLiteral("], needsReAuthentication: ")
            + (loaded->needsReAuthentication ? QStringLiteral("true") : QStringLiteral("false"))
            + QLatin1Char(')');
    }
    if (const MfaSettingsChallenge *challenge = asChallenge()) {
        return QStringLiteral("MfaSettingsState.mfaChallenge(sessionInfo: ")
            + challenge->sessionInfo + QStringLiteral(", phoneNumber: ") + challenge->phoneNumber
            + QLatin1Char(')');
    }
    return QStringLiteral("MfaSettingsState.initial()");
}

} // namespace kestrane::authentication
