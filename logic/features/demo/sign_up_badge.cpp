#include "features/demo/sign_up_badge.h"

#include "async/tasks.h"

namespace kestrane::demo
{

SignUpBadgeModel::SignUpBadgeModel(QObject *parent)
    : QObject(parent)
{
}

SignUpBadgeModel::SignUpBadgeModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_started(true)
{
}

void SignUpBadgeModel::componentComplete()
{
    if (m_started)
        return;
    m_started = true;
    m_sources = { navigation::runningNavigator(), navigation::runningSignOut() };
}

void SignUpBadgeModel::setServicesObject(QObject *services)
{
    if (services == m_services)
        return;
    m_services = services;
    Q_EMIT servicesChanged();
}

SignUpBadgeModel::Sources SignUpBadgeModel::sources() const
{
    if (!m_services)
        return m_sources;
    using navigation::INavigator;
    using navigation::ISignOut;
    return { std::shared_ptr<INavigator>(
                 std::shared_ptr<INavigator>(), navigation::serviceOf<INavigator>(m_services)),
        std::shared_ptr<ISignOut>(
            std::shared_ptr<ISignOut>(), navigation::serviceOf<ISignOut>(m_services)) };
}

void SignUpBadgeModel::signUp()
{
    async::startDetached(signUpSteps());
}

QCoro::Task<void> SignUpBadgeModel::signUpSteps()
{
    // Signing out leaves the demo page, and this badge with it: the steps hold their services.
    const Sources services = sources();
    if (services.signOut)
        co_await services.signOut->logout();
    if (services.navigator)
        services.navigator->goNamed(QStringLiteral("signUp"));
}

} // namespace kestrane::demo
