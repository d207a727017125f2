/*
 * Builds feature models for QML tests and hands them this one object as their services, so what a
 * model calls ends up in the coroutines below. Those keep the calls they receive, and two of them
 * can be made to fail. The object is registered as a QML type at application startup.
 */
#include "features/navigation/testing/qml_fake_services.h"

#include "features/demo/sign_up_badge.h"
#include "features/help/help_page_model.h"
#include "features/help/log_tail.h"
#include "features/navigation/navigation_drawer_model.h"
#include "features/onboarding/onboarding_model.h"
#include "utils/date_time.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <stdexcept>

namespace kestrane::test_support
{
namespace
{

std::optional<bool> choice(const QVariant &value)
{
    // An unset value stays nullopt, so "not answered yet" remains distinct from an explicit false.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toBool();
}

} // namespace

navigation::NavigationDrawerModel *QmlFakeServices::navigationDrawer(QObject *owner)
{
    // The aliasing constructor with an empty owner gives a pointer that never deletes this object,
    // nor keeps it alive, so the object must outlive the model.
    const std::shared_ptr<QmlFakeServices> self(std::shared_ptr<void>(), this);
    return new navigation::NavigationDrawerModel(
        { nullptr, nullptr, self, self, &navigation::PackageVersionCache::process() }, owner);
}

onboarding::OnBoardingModel *QmlFakeServices::onBoarding(QObject *owner)
{
    const std::shared_ptr<QmlFakeServices> self(std::shared_ptr<void>(), this);
    return new onboarding::OnBoardingModel({ self, self, self, &utils::DateTime::nowUtc }, owner);
}

help::HelpPageModel *QmlFakeServices::helpPage(QObject *owner)
{
    const std::shared_ptr<QmlFakeServices> self(std::shared_ptr<void>(), this);
    return new help::HelpPageModel(
        { self, self, &help::currentLogFilePath, &help::launchUrl }, owner);
}

demo::SignUpBadgeModel *QmlFakeServices::signUpBadge(QObject *owner)
{
    const std::shared_ptr<QmlFakeServices> self(std::shared_ptr<void>(), this);
    return new demo::SignUpBadgeModel({ self, self }, owner);
}

void QmlFakeServices::clear()
{
    forgetRecord();
    m_writes.clear();
    m_tickets.clear();
    Q_EMIT changed();
}

QCoro::Task<void> QmlFakeServices::logout()
{
    record(QStringLiteral("logout"));
    co_return;
}

onboarding::ConsentChoices QmlFakeServices::storedChoices() const
{
    return { choice(m_crashReports), choice(m_analytics), choice(m_newsletter) };
}

QCoro::Task<void> QmlFakeServices::mergeUserDocument(const QString &uid, const QVariantMap &fields)
{
    // Thrown before the append, so a refused write leaves no entry and emits no change; the caller
    // gets the exception when it awaits the task.
    if (m_failWrites)
        throw std::runtime_error("The write was refused");
    m_writes.append(
        QVariantMap { { QStringLiteral("uid"), uid }, { QStringLiteral("fields"), fields } });
    Q_EMIT changed();
    co_return;
}

QCoro::Task<void> QmlFakeServices::createSupportTicket(const QVariantMap &request)
{
    // Kept before the failure check, so failed attempts count too: with m_ticketFailures at 2,
    // three calls leave three tickets and only the third succeeds.
    m_tickets.append(request);
    Q_EMIT changed();
    if (m_ticketFailures > 0) {
        --m_ticketFailures;
        throw std::runtime_error("The server function failed");
    }
    co_return;
}

} // namespace kestrane::test_support

static void registerKestraneTestingTypes()
{
    qmlRegisterType<kestrane::test_support::QmlFakeServices>(
        "KestraneTesting", 1, 0, "FakeServices");
}

// Runs when the QCoreApplication is constructed, so the type exists before a QML engine created
// afterwards resolves the import.
Q_COREAPP_STARTUP_FUNCTION(registerKestraneTestingTypes)
