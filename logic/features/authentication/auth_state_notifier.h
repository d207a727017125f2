#pragma once
// Relays every new session state to the router as one notification.

#include "features/authentication/login_cubit.h"
#include "state/change_notifier.h"

namespace kestrane::authentication
{

class AuthStateNotifier : public state::ChangeNotifier
{
    Q_OBJECT
public:
    explicit AuthStateNotifier(LoginCubit &cubit)
    {
        m_blocStream = cubit.stream().listen([this](const LoginState &) { notifyListeners(); });
    }
    // Ends the notifications.
    void dispose() { m_blocStream.cancel(); }

private:
    async::Subscription m_blocStream;
};

} // namespace kestrane::authentication
