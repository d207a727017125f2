/*
 * Both id setters funnel into setId, which renews the subscription whenever an id really changes.
 * Each record the subscription delivers replaces m_project and notifies; while either id is empty,
 * the project falls back to the empty one. A change of the project id is told separately, after
 * the subscription has been renewed.
 */
#include "change_notifiers/current_project.h"

#include "logging/logger.h"
#include "utils/loggers.h"

namespace kestrane::change_notifiers
{
namespace
{

logging::Logger &currentProjectLog()
{
    return utils::logger(utils::kCurrentProjectLogger);
}

} // namespace

CurrentProject::CurrentProject(repositories::IProjectsRepository &projects)
    : m_projects(projects)
{
}

CurrentProject::~CurrentProject()
{
    m_subscription.cancel();
}

void CurrentProject::setCurrentUserId(const QString &id)
{
    setId(m_userId, id, QLatin1String("user"));
}

void CurrentProject::setCurrentProjectId(const QString &id)
{
    setId(m_projectId, id, QLatin1String("project"));
}

void CurrentProject::setId(QString &held, const QString &id, QLatin1String what)
{
    if (id == held)
        return;
    currentProjectLog().info(QStringLiteral("Setting ") + what + QStringLiteral(" id: ") + id);
    // Copied before the assignment because `held` may be m_projectId itself, and compared only
    // after subscribe(), which may clear it: choosing "p1" without a user ends with an empty id
    // again, so no id change is told.
    const QString projectBefore = m_projectId;
    held = id;
    subscribe();
    if (m_projectId != projectBefore)
        m_projectIdChanges.notifyListeners();
}

void CurrentProject::subscribe()
{
    m_subscription.cancel();
    if (!m_projectId.isEmpty() && !m_userId.isEmpty()) {
        // Until the first value arrives the previous project stays visible.
        m_subscription = m_projects.project(m_userId, m_projectId)
                             .listen([this](const projects::Project &project) {
                                 m_project = project;
                                 notifyListeners();
                             });
        return;
    }
    m_projectId.clear();
    m_project = projects::Project::empty();
    notifyListeners();
}

QCoro::Task<void> CurrentProject::logout()
{
    if (m_projectId.isEmpty())
        co_return;
    // Cleared directly, since setId would notify once per id, the first time with the user still
    // set.
    m_projectId.clear();
    m_userId.clear();
    m_project = projects::Project::empty();
    m_subscription.cancel(); // synchronous: nothing is delivered after it
    notifyListeners();
    m_projectIdChanges.notifyListeners();
}

void CurrentProject::dispose()
{
    m_subscription.cancel();
}

} // namespace kestrane::change_notifiers
