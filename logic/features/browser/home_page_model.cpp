#include "features/browser/home_page_model.h"

#include "state/change_notifier.h"

namespace kestrane::browser
{

HomePageModel::HomePageModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    start();
}

HomePageModel::~HomePageModel() = default;

void HomePageModel::start()
{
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

void HomePageModel::openProjects()
{
    if (m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("projects"));
}

} // namespace kestrane::browser
