#pragma once
// Fakes for the state holders that follow the current project's clips: a projects repository
// whose chosen project the test delivers (with the permissions it names), and a clips repository
// whose lists the test delivers per project and which records the merges into clips.

#include "features/projects/testing/fake_projects_repository.h"
#include "repositories/clips_repository.h"

#include <map>
#include <memory>
#include <stdexcept>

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
        auto &slot = m_projects[id];
        if (!slot)
            slot = std::make_unique<async::StreamController<projects::Project>>();
        return *slot;
    }
    std::map<QString, std::unique_ptr<async::StreamController<projects::Project>>> m_projects;
};

class ProjectClipsFake : public repositories::IClipsRepository
{
public:
    struct Merge {
        QString projectId, clipId;
        QVariantMap data;
    };
    std::vector<Merge> merges;
    // When set, merges fail with it.
    std::optional<QString> failMerges;

    async::StreamController<QList<browser::ClipBasic>> &basic(const QString &projectId)
    {
        return slot(m_basic, projectId);
    }
    async::StreamController<QList<browser::ClipWithDetails>> &details(const QString &projectId)
    {
        return slot(m_details, projectId);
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
    async::Stream<std::optional<browser::ClipWithDetails>> clip(
        const QString &, const QString &) override
    {
        return {};
    }
    QCoro::Task<void> setClipData(QString projectId, QString clipId, QVariantMap data) override
    {
        if (failMerges)
            throw std::runtime_error(failMerges->toStdString());
        merges.push_back({ projectId, clipId, data });
        co_return;
    }
    QCoro::Task<void> deleteClips(QString, QList<browser::ClipBasic>) override { co_return; }

private:
    template <typename T>
    static async::StreamController<T> &slot(
        std::map<QString, std::unique_ptr<async::StreamController<T>>> &map, const QString &id)
    {
        auto &s = map[id];
        if (!s)
            s = std::make_unique<async::StreamController<T>>();
        return *s;
    }
    std::map<QString, std::unique_ptr<async::StreamController<QList<browser::ClipBasic>>>> m_basic;
    std::map<QString, std::unique_ptr<async::StreamController<QList<browser::ClipWithDetails>>>>
        m_details;
};

} // namespace kestrane::test_support
