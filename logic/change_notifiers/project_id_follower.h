#pragma once
// Follows the id of the current project for a holder that loads one project's data: the holder
// is called when following starts with a project chosen, and again on each change to another
// non-empty id. A change of the project's record under the same id, or a return to no project,
// calls nothing (what was loaded stays).

#include "change_notifiers/current_project.h"

#include <QMetaObject>
#include <QString>

#include <functional>

namespace kestrane::change_notifiers
{

class ProjectIdFollower
{
public:
    explicit ProjectIdFollower(CurrentProject &currentProject);
    ~ProjectIdFollower();
    ProjectIdFollower(const ProjectIdFollower &) = delete;
    ProjectIdFollower &operator=(const ProjectIdFollower &) = delete;

    // Calls onNewProject at once when a project is chosen, then on each change to another one,
    // while context lives and until stop().
    void start(QObject *context, std::function<void()> onNewProject);
    void stop();

    // The project followed (empty until the first non-empty id).
    const QString &projectId() const { return m_projectId; }

private:
    void onChange();

    CurrentProject &m_currentProject;
    std::function<void()> m_onNewProject;
    QString m_projectId;
    QMetaObject::Connection m_connection;
};

} // namespace kestrane::change_notifiers
