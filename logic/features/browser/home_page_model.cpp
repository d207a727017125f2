#include "features/browser/home_page_model.h"

#include "app/app_state.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "main.h"

namespace kestrane::browser
{
namespace
{

HomePageModel::Sources runningSources()
{
    HomePageModel::Sources sources;
    if (app::AppState *state = app::runningAppState()) {
        if (change_notifiers::CurrentProject *current = state->currentProject.get()) {
            sources.project = [current] { return current->project(); };
            sources.changes = current;
        }
        if (change_notifiers::CurrentUser *user = state->currentUser.get()) {
            sources.userUsesSecondFactor = [user] { return user->value().mfaEnabled; };
            sources.userChanges = user;
        }
    }
    sources.navigator = navigation::runningNavigator();
    return sources;
}

} // namespace

HomePageModel::HomePageModel(QObject *parent)
    : QObject(parent)
{
}

HomePageModel::HomePageModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    start();
}

HomePageModel::~HomePageModel() = default;

void HomePageModel::componentComplete()
{
    if (m_started)
        return;
    m_sources = runningSources();
    start();
}

void HomePageModel::start()
{
    m_started = true;
    if (m_sources.changes)
        connect(
            m_sources.changes, &state::ChangeNotifier::changed, this, &HomePageModel::readProject);
    if (m_sources.userChanges)
        connect(
            m_sources.userChanges, &state::ChangeNotifier::changed, this, &HomePageModel::readLock);
    readProject();
}

void HomePageModel::readProject()
{
    projects::Project project
        = m_sources.project ? m_sources.project() : projects::Project::empty();
    if (project == m_project)
        return;
    m_project = std::move(project);
    Q_EMIT projectChanged();
    readLock();
}

void HomePageModel::readLock()
{
    const bool usesSecondFactor
        = m_sources.userUsesSecondFactor && m_sources.userUsesSecondFactor();
    const bool locked = hasProject() && m_project.mfaRequired && !usesSecondFactor;
    if (locked == m_locked)
        return;
    m_locked = locked;
    Q_EMIT lockedChanged();
}

void HomePageModel::setServicesObject(QObject *services)
{
    if (services == m_services)
        return;
    m_services = services;
    Q_EMIT servicesChanged();
}

void HomePageModel::openProjects()
{
    navigation::INavigator *nav = m_services
        ? navigation::serviceOf<navigation::INavigator>(m_services)
        : m_sources.navigator.get();
    if (nav)
        nav->goNamed(QStringLiteral("projects"));
}

} // namespace kestrane::browser
