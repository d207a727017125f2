#pragma once
// Fakes for the state holders that follow the current project's clips: a projects repository
// whose chosen project the test delivers (with the permissions it names), and a clips repository
// whose lists the test delivers per project and which records the merges into clips.

#include "features/projects/testing/fake_projects_repository.h"
#include "repositories/testing/empty_repositories.h"
#include "repositories/testing/stream_controllers.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace kestrane::test_support
{

class ChosenProjectFake : public test_support::FakeProjectsRepository
{
public:
    async::Stream<projects::Project> project(const QString &, const QString &projectId) override
    {
        return controller(projectId).stream();
    }
    void deliver(const QString &id, QList<users::Permission> permissions = {})
    {
        projects::Project p = projects::Project::empty();
        p.id = id;
        p.name = id;
        p.permissions = std::move(permissions);
        controller(id).add(p);
    }

private:
    async::StreamController<projects::Project> &controller(const QString &id)
    {
        return m_projects[id];
    }
    StreamControllers<projects::Project> m_projects;
};

// A clips repository that records the merges into clips and answers nothing else.
class RecordingClipMerges : public EmptyClipsRepository
{
public:
    struct Merge {
        QString projectId, clipId;
        QVariantMap data;
    };
    std::vector<Merge> merges;
    // When set, merges fail with it.
    std::optional<QString> failMerges;

    QCoro::Task<void> setClipData(QString projectId, QString clipId, QVariantMap data) override
    {
        if (failMerges)
            throw std::runtime_error(failMerges->toStdString());
        merges.push_back({ projectId, clipId, data });
        co_return;
    }
};

class ProjectClipsFake : public RecordingClipMerges
{
public:
    async::StreamController<QList<browser::ClipBasic>> &basic(const QString &projectId)
    {
        return m_basic[projectId];
    }
    async::StreamController<QList<browser::ClipWithDetails>> &details(const QString &projectId)
    {
        return m_details[projectId];
    }

    async::Stream<QList<browser::ClipBasic>> clips(const projects::Project &project) override
    {
        if (project.id.isEmpty())
            return async::Stream<QList<browser::ClipBasic>>::empty();
        return basic(project.id).stream();
    }
    async::Stream<QList<browser::ClipWithDetails>> clipsWithDetails(
        const QString &projectId) override
    {
        return details(projectId).stream();
    }

private:
    StreamControllers<QList<browser::ClipBasic>> m_basic;
    StreamControllers<QList<browser::ClipWithDetails>> m_details;
};

} // namespace kestrane::test_support
