#include "features/demo/sign_up_badge.h"

#include "async/tasks.h"

namespace kestrane::demo
{

SignUpBadgeModel::SignUpBadgeModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
}

void SignUpBadgeModel::signUp()
{
    async::startDetached(signUpSteps());
}

QCoro::Task<void> SignUpBadgeModel::signUpSteps()
{
    // Signing out leaves the demo page, and this badge with it: the steps hold their services.
    const Sources services = m_sources;
    if (services.signOut)
        co_await services.signOut->logout();
    if (services.navigator)
        services.navigator->goNamed(QStringLiteral("signUp"));
}

} // namespace kestrane::demo
