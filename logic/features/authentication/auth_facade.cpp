#include "features/authentication/auth_facade.h"

#include <QTimer>

namespace kestrane::authentication
{

FirebaseAuthFacade::FirebaseAuthFacade()
    : app::Placeholder(QStringLiteral("FirebaseAuthFacade"))
{
    QTimer::singleShot(0, &m_context, [this] { m_identities.add(AuthUserInfo {}); });
}

} // namespace kestrane::authentication
