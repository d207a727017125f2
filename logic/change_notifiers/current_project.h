#pragma once
// The chosen project, followed for the signed-in user. The ids are set by the session and by the
// project choice; the live project itself comes with the projects repository.

#include "repositories/projects_repository.h"
#include "state/change_notifier.h"

namespace kestrane::change_notifiers
{

class CurrentProject : public state::ChangeNotifier
{
    Q_OBJECT
public:
    explicit CurrentProject(repositories::ProjectsRepository &projects)
        : m_projects(projects)
    {
    }

    const QString &currentUserId() const { return m_userId; }
    void setCurrentUserId(const QString &id) { setIds(m_projectId, id); }
    const QString &currentProjectId() const { return m_projectId; }
    void setCurrentProjectId(const QString &id) { setIds(id, m_userId); }

private:
    void setIds(const QString &projectId, const QString &userId)
    {
        if (projectId == m_projectId && userId == m_userId)
            return;
        m_projectId = projectId;
        m_userId = userId;
        notifyListeners();
    }

    repositories::ProjectsRepository &m_projects;
    QString m_projectId;
    QString m_userId;
};

} // namespace kestrane::change_notifiers
