#pragma once
// Project documents and their members.

#include "async/stream.h"
#include "features/projects/project.h"
#include "features/silverstack/silverstack_project.h"
#include "firebase/firestore/firestore.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/companies_repository.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kestrane::repositories
{

class IProjectsRepository
{
public:
    virtual ~IProjectsRepository() = default;

    // The projects whose "users" holds the user: unarchived first, then by "deletedOn" and by
    // "createdOn", later first.
    virtual async::Stream<QList<projects::Project>> projectsOfUser(const QString &userId) = 0;
    // The project joined with the user's permissions in it (the member document's "permissions");
    // a project document that cannot be read gives the placeholder project.
    virtual async::Stream<projects::Project> project(
        const QString &userId, const QString &projectId)
        = 0;
    // The user's own rights in the project (the member document's "permissions"), live: no member
    // document gives no rights; a member document without a map of rights is an error event.
    // By default the rights of project().
    virtual async::Stream<QList<users::Permission>> memberPermissions(
        const QString &userId, const QString &projectId);
    virtual async::Stream<QList<projects::Project>> projectsOfCompany(const QString &companyId) = 0;
    virtual QCoro::Task<void> createProject(
        const silverstack::SilverstackProjectBase &project, QString companyId)
        = 0;
    virtual QCoro::Task<void> setSilverstackLockUuid(std::optional<QString> uuid, QString projectId)
        = 0;
    virtual QCoro::Task<void> archive(const projects::Project &project) = 0;
    virtual QCoro::Task<void> restore(const projects::Project &project) = 0;
    virtual QCoro::Task<void> leave(const projects::Project &project) = 0;
    virtual QCoro::Task<void> remove(const projects::Project &project) = 0; // "delete"
};

class ProjectsRepository : public IProjectsRepository
{
public:
    // On the application's document store and server functions.
    explicit ProjectsRepository(CompaniesRepository &companies);
    ProjectsRepository(firebase::Firestore db, std::shared_ptr<CloudFunctionRepository> functions,
        QString machineUuid = {});

    async::Stream<QList<projects::Project>> projectsOfUser(const QString &userId) override;
    async::Stream<projects::Project> project(
        const QString &userId, const QString &projectId) override;
    async::Stream<QList<users::Permission>> memberPermissions(
        const QString &userId, const QString &projectId) override;
    async::Stream<QList<projects::Project>> projectsOfCompany(const QString &companyId) override;
    QCoro::Task<void> createProject(
        const silverstack::SilverstackProjectBase &project, QString companyId) override;
    QCoro::Task<void> setSilverstackLockUuid(
        std::optional<QString> uuid, QString projectId) override;
    QCoro::Task<void> archive(const projects::Project &project) override;
    QCoro::Task<void> restore(const projects::Project &project) override;
    QCoro::Task<void> leave(const projects::Project &project) override;
    QCoro::Task<void> remove(const projects::Project &project) override;

    // The sort of projectsOfUser.
    static void sortProjects(QList<projects::Project> &projects);

private:
    firebase::Firestore m_db;
    std::shared_ptr<CloudFunctionRepository> m_functions;
    QString m_machineUuid; // empty: this machine's hardware UUID, read when needed
};

} // namespace kestrane::repositories
