/*
 * Narrows the current project's change signal down to changes of its id. Both start() and the
 * signal lead to onChange(), which compares with the last id passed on.
 */
#include "change_notifiers/project_id_follower.h"

namespace kestrane::change_notifiers
{

ProjectIdFollower::ProjectIdFollower(CurrentProject &currentProject)
    : m_currentProject(currentProject)
{
}

ProjectIdFollower::~ProjectIdFollower()
{
    stop();
}

void ProjectIdFollower::start(QObject *context, std::function<void()> onNewProject)
{
    stop();
    m_onNewProject = std::move(onNewProject);
    onChange();
    m_connection = QObject::connect(
        &m_currentProject, &state::ChangeNotifier::changed, context, [this] { onChange(); });
}

void ProjectIdFollower::stop()
{
    QObject::disconnect(m_connection);
}

void ProjectIdFollower::onChange()
{
    const QString id = m_currentProject.project().id;
    if (id.isEmpty() || id == m_projectId)
        return;
    // Stored before the call, so the holder already reads the new id from projectId() inside its
    // callback.
    m_projectId = id;
    m_onNewProject();
}

} // namespace kestrane::change_notifiers
