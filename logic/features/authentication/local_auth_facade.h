#pragma once
// Local (biometric) authentication. Desktops have none: the fake facade always succeeds.

#include <QCoroTask>
#include <QString>

namespace kestrane::authentication
{

class ILocalAuthFacade
{
public:
    virtual ~ILocalAuthFacade() = default;
    virtual QCoro::Task<bool> authenticate(QString reason, bool useErrorDialogs) = 0;
};

class FakeLocalAuthFacade : public ILocalAuthFacade
{
public:
    QCoro::Task<bool> authenticate(QString, bool) override { co_return true; }
};

} // namespace kestrane::authentication
