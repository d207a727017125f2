#include "features/authentication/consented_identities.h"

#include <gtest/gtest.h>

namespace kestrane::authentication
{
namespace
{

users::UserInfo user(const char *id, bool privacy, bool terms)
{
    users::UserInfo u;
    u.id = QString::fromLatin1(id);
    u.email = u.id + QStringLiteral("@example.com");
    if (privacy)
        u.privacy = users::Consent { QStringLiteral("2019-03-01"), {} };
    if (terms)
        u.terms = users::Consent { QStringLiteral("2019-08-14"), {} };
    return u;
}

// Right after sign-up the session is logged in with a record that has no consents: nobody is
// followed until both consents are in the record; later changes of the record pass nothing.
TEST(ConsentedIdentities, TheUserIsFollowedOnceTheRecordHoldsBothConsents)
{
    state::Cubit<LoginState> session { LoginState::initial() };
    QStringList seen;
    async::Subscription listening = consentedIdentities(session).listen(
        [&seen](const AuthUserInfo &identity) { seen.append(identity.uid); });
    session.emit(LoginState::signingIn());
    session.emit(LoginState::loggedIn(user("u1", false, false)));
    session.emit(LoginState::loggedIn(user("u1", true, false)));
    EXPECT_EQ(seen, QStringList { QString() });
    session.emit(LoginState::loggedIn(user("u1", true, true)));
    EXPECT_EQ(seen, (QStringList { QString(), QStringLiteral("u1") }));
    users::UserInfo renamed = user("u1", true, true);
    renamed.firstName = QStringLiteral("Ann");
    session.emit(LoginState::loggedIn(renamed));
    EXPECT_EQ(seen.size(), 2);
    session.emit(LoginState::loggedOut());
    EXPECT_EQ(seen, (QStringList { QString(), QStringLiteral("u1"), QString() }));
    EXPECT_EQ(consentedIdentity(LoginState::loggedIn(user("u2", true, true))).email,
        QStringLiteral("u2@example.com"));
}

} // namespace
} // namespace kestrane::authentication
