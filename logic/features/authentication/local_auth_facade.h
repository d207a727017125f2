#pragma once
// Local (biometric) authentication. Desktops have none: the fake facade always succeeds.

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

class FakeLocalAuthFacade : public ILocalAuthFacade
{
public:
    QCoro::Task<bool> authenticateWithBiometrics(bool) override { co_return true; }
};

} // namespace kestrane::authentication
