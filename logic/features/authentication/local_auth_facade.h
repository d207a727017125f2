#pragma once
// Local (biometric) authentication: the phones' biometric unlock. Desktops have none, and the
// session never asks them for it.

#include <QCoroTask>

namespace kestrane::authentication
{

class ILocalAuthFacade
{
public:
    virtual ~ILocalAuthFacade() = default;
    // True when the user is authenticated.
    virtual QCoro::Task<bool> authenticateWithBiometrics(bool useErrorDialogs) = 0;
};

// The facade of every platform without a biometric unlock (macOS and the other desktops): the
// user counts as authenticated at once, whatever `useErrorDialogs` says.
class DesktopLocalAuthFacade : public ILocalAuthFacade
{
public:
    QCoro::Task<bool> authenticateWithBiometrics(bool) override { co_return true; }
};

} // namespace kestrane::authentication
