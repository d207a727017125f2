#pragma once
// Fakes around the transfer manager: workers that record what happens to them (their stops can
// be held), a projects repository that records claims and project requests, and machine-local
// settings in memory whose reads can be held.

#include "features/projects/testing/fake_projects_repository.h"
#include "features/settings/local_settings_repository.h"
#include "features/transfer/project_workers.h"
#include "features/transfer/silverstack_lock_repository.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace kestrane::test_support
{

using test_support::ProjectsGate;

// Every event of every worker, in order: "sync p1", "upload p1 /up uid-1", "download p1 /down
// uid-1", "stop upload p1", "dispose upload p1", "dispose sync p1", ...
class RecordingProjectWorkers : public transfer::ProjectWorkerFactory
{
public:
    struct Shared {
        QStringList events;
        // When set, the stops wait for it.
        ProjectsGate *stopGate = nullptr;
        QMap<QString, qint64> speeds; // by project id
        QMap<QString, std::chrono::milliseconds> remaining;
        QMap<QString, QList<jobs::JobInfo>> queues;
        // The uploaders of these projects cannot be made (the factory throws).
        QStringList failingUploads;
    };

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    QStringList &events() { return shared->events; }

    std::unique_ptr<transfer::ProjectSyncWorker> syncer(
        const transfer::SyncProject &p, const QString &) override
    {
        return std::make_unique<Sync>(made(u"sync"_qs, p, {}));
    }
    std::unique_ptr<transfer::ProjectUploadWorker> uploader(
        const transfer::SyncProject &p, const QString &root, const QString &userId) override
    {
        if (shared->failingUploads.contains(p.KestraneProject().id))
            throw std::runtime_error("the upload folder cannot be made");
        return std::make_unique<Upload>(made(u"upload"_qs, p, u" %1 %2"_qs.arg(root, userId)));
    }
    std::unique_ptr<transfer::ProjectDownloadWorker> downloader(
        const transfer::SyncProject &p, const QString &root, const QString &userId) override
    {
        return std::make_unique<Download>(made(u"download"_qs, p, u" %1 %2"_qs.arg(root, userId)));
    }

private:
    // One worker's part of the record: "upload p1".
    struct Recording {
        std::shared_ptr<Shared> shared;
        QString kind;
        QString projectId;
        void record(const QString &what) const
        {
            shared->events.append(what + QLatin1Char(' ') + kind + QLatin1Char(' ') + projectId);
        }
        QCoro::Task<void> stopping() const
        {
            record(u"stop"_qs);
            auto waiting = endAsSet(shared->stopGate);
            co_await std::move(waiting);
            record(u"stopped"_qs);
        }
    };
    Recording made(const QString &kind, const transfer::SyncProject &p, const QString &details)
    {
        const QString id = p.KestraneProject().id;
        shared->events.append(kind + QLatin1Char(' ') + id + details);
        return Recording { shared, kind, id };
    }
    // A worker that records its disposal and, when it has a stop, its stop.
    template <typename Worker> struct Recorded : Worker {
        explicit Recorded(Recording r)
            : me(std::move(r))
        {
        }
        void dispose() override { me.record(u"dispose"_qs); }
        Recording me;
    };
    template <typename Worker> struct Stoppable : Recorded<Worker> {
        using Recorded<Worker>::Recorded;
        QCoro::Task<void> stop() override { return this->me.stopping(); }
    };
    using Sync = Recorded<transfer::ProjectSyncWorker>;
    struct Upload : Stoppable<transfer::ProjectUploadWorker> {
        using Stoppable::Stoppable;
        qint64 speed() const override { return me.shared->speeds.value(me.projectId); }
        std::chrono::milliseconds timeRemaining() const override
        {
            return me.shared->remaining.value(me.projectId);
        }
        QList<jobs::JobInfo> uploadQueue() const override
        {
            return me.shared->queues.value(me.projectId);
        }
    };
    using Download = Stoppable<transfer::ProjectDownloadWorker>;
};

// Records "create <Silverstack id> <company id>"; a request waits for `createGate` when it is
// set.
class ClaimRecordingProjects : public test_support::FakeProjectsRepository
{
public:
    QStringList asked;
    ProjectsGate *createGate = nullptr;

    // Like the document store's query, a new listener first gets the latest list.
    async::Stream<QList<projects::Project>> projectsOfUser(const QString &userId) override
    {
        requested.append(userId);
        auto it = m_replaying.find(userId);
        if (it == m_replaying.end())
            it = m_replaying.emplace(userId, lists(userId).stream().shareKeepLatest()).first;
        return it->second;
    }

    QCoro::Task<void> createProject(
        const silverstack::SilverstackProjectBase &project, QString companyId) override
    {
        asked.append(QStringLiteral("create %1 %2").arg(project.id, companyId));
        return endAsSet(createGate);
    }

    // The member's own rights in a project, as the test sets them (a new listener first gets the
    // latest); until the test sets any for a project, those the user's latest list gives it.
    void setRights(const QString &projectId, const QList<users::Permission> &rights)
    {
        Rights &r = m_rights[projectId];
        r.latest = rights;
        r.controller.add(rights);
    }
    void failRights(const QString &projectId, std::exception_ptr error)
    {
        m_rights[projectId].controller.addError(std::move(error));
    }
    async::Stream<QList<users::Permission>> memberPermissions(
        const QString &userId, const QString &projectId) override
    {
        if (const auto set = m_rights.find(projectId); set != m_rights.end() && set->second.latest)
            return set->second.controller.stream().startWith(*set->second.latest);
        return projectsOfUser(userId).map([projectId](const QList<projects::Project> &list) {
            for (const projects::Project &project : list)
                if (project.id == projectId)
                    return project.permissions;
            return QList<users::Permission>();
        });
    }

private:
    std::map<QString, async::Stream<QList<projects::Project>>> m_replaying;
    struct Rights {
        async::StreamController<QList<users::Permission>> controller;
        std::optional<QList<users::Permission>> latest;
    };
    std::map<QString, Rights> m_rights;
};

// Records "claim <project id> <uuid>" into `asked` and grants every claim.
class RecordingLocks : public transfer::ISilverstackLocks
{
public:
    explicit RecordingLocks(QStringList &asked)
        : m_asked(asked)
    {
    }
    QCoro::Task<bool> claim(QString uuid, QString projectId) override
    {
        m_asked.append(QStringLiteral("claim %1 %2").arg(projectId, uuid));
        co_return true;
    }

private:
    QStringList &m_asked;
};

// The roots in memory; reads wait for `readGate` when it is set.
class MemoryLocalSettings : public settings::ILocalSettingsRepository
{
public:
    QString upload = QStringLiteral("/tmp/KestraneUpload");
    QString download = QStringLiteral("/tmp/KestraneDownload");
    ProjectsGate *readGate = nullptr;
    int reads = 0;

    QCoro::Task<QString> uploadRootFolder() override
    {
        co_await held();
        co_return QString(upload); // a copy: "co_return upload" would move the member out
    }
    QCoro::Task<void> setUploadRootFolder(QString folder) override
    {
        upload = folder;
        co_return;
    }
    QCoro::Task<QString> downloadRootFolder() override
    {
        co_await held();
        co_return QString(download);
    }
    QCoro::Task<void> setDownloadRootFolder(QString folder) override
    {
        download = folder;
        co_return;
    }
    QCoro::Task<bool> betaEnabled() override { co_return false; }
    QCoro::Task<void> setBetaEnabled(bool) override { co_return; }

private:
    QCoro::Task<void> held()
    {
        ++reads;
        return endAsSet(readGate);
    }
};

} // namespace kestrane::test_support
