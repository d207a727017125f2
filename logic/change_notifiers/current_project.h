#pragma once
// The chosen project, followed live for the signed-in user and joined with that user's
// permissions in it. The ids are set by the session and by the project choice.

#include "async/stream.h"
#include "features/projects/project.h"
#include "repositories/projects_repository.h"
#include "state/change_notifier.h"

#include <qcoro/qcorotask.h>

namespace kestrane::change_notifiers
{

class CurrentProject : public state::ChangeNotifier
{
    Q_OBJECT
public:
    explicit CurrentProject(repositories::IProjectsRepository &projects);
    ~CurrentProject() override;

    const QString &currentUserId() const { return m_userId; }
    // A different id is logged, kept and followed; the project id stays.
    void setCurrentUserId(const QString &id);
    const QString &currentProjectId() const { return m_projectId; }
    // A different id is logged and followed; without a user it is dropped again at once.
    void setCurrentProjectId(const QString &id);

    // The latest project of the subscription; the empty project when none is chosen.
    const projects::Project &project() const { return m_project; }
    // Tells of each change of the chosen project's id. The listeners of `changed` hear of the
    // choice only once the chosen project's record arrives (the former project stays visible
    // until then); a page that must not show the former project's data meanwhile listens here.
    state::ChangeNotifier &projectIdChanges() { return m_projectIdChanges; }

    // With a project chosen: empties both ids, shows the empty project, ends the subscription
    // and then notifies. Without one nothing happens.
    QCoro::Task<void> logout();
    void dispose();

private:
    // A different id is logged, kept in `held` (one of the two ids) and followed.
    void setId(QString &held, const QString &id, QLatin1String what);
    void subscribe();

    repositories::IProjectsRepository &m_projects;
    QString m_projectId;
    QString m_userId;
    async::Subscription m_subscription;
    projects::Project m_project = projects::Project::empty();
    state::ChangeNotifier m_projectIdChanges;
};

} // namespace kestrane::change_notifiers
