#pragma once
// The authentication facade: the signed-in identity and the sign-in operations.

#include "app/placeholder.h"
#include "async/stream.h"

#include <QObject>
#include <QString>

namespace kestrane::authentication
{

// The signed-in identity; both texts are empty while nobody is signed in.
struct AuthUserInfo {
    QString uid;
    QString email;
    QString toString() const
    {
        return QStringLiteral("AuthUserInfo{uid: ") + uid + QStringLiteral(", email: ") + email
            + QLatin1Char('}');
    }
};

class IAuthFacade
{
public:
    virtual ~IAuthFacade() = default;
    // Identities reported from now on: one at start-up and one after each sign-in and sign-out.
    virtual async::Stream<AuthUserInfo> onAuthStateChanged() = 0;
};

// Until the authentication client is wired in, the facade reports one signed-out identity at
// start-up, on the first turn of the event loop.
class FirebaseAuthFacade : public app::Placeholder, public IAuthFacade
{
public:
    FirebaseAuthFacade();
    async::Stream<AuthUserInfo> onAuthStateChanged() override { return m_identities.stream(); }

private:
    async::StreamController<AuthUserInfo> m_identities;
    QObject m_context; // ends the start-up report with the facade
};

} // namespace kestrane::authentication
