#pragma once
// Fakes for the tests of the members' state holder and page: a database repository whose members
// lists the test feeds and whose permission writes and removals are recorded and end as the test
// says (at once, failing, or when a gate opens), and server functions that record their calls.

#include "async/stream.h"
#include "features/projects/testing/fake_projects_repository.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/testing/empty_repositories.h"
#include "repositories/testing/stream_controllers.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <stdexcept>

namespace kestrane::test_support
{

using test_support::drain;
using test_support::ProjectsGate;

class FakeMembersRepository : public EmptyDatabaseRepository
{
public:
    // The live members list of the project (made on first use).
    async::StreamController<QList<users::UserInfo>> &members(const QString &projectId)
    {
        return m_members[projectId];
    }

    async::Stream<QList<users::UserInfo>> users(const QString &projectId) override
    {
        requested.append(projectId);
        return members(projectId).stream();
    }
    QCoro::Task<void> setUserPermissions(
        QString projectId, QString userId, users::Permission permission, bool value) override
    {
        return operation(QStringLiteral("permission %1 %2 %3=%4")
                             .arg(projectId, userId, users::permissionName(permission),
                                 value ? QStringLiteral("true") : QStringLiteral("false")));
    }
    QCoro::Task<void> removeUser(QString projectId, QString userId) override
    {
        return operation(QStringLiteral("remove %1 %2").arg(projectId, userId));
    }

    // "permission p u1 download=false", "remove p u2", ... in the order asked.
    QStringList calls;
    QStringList requested; // the project ids of users()
    // A non-empty text: the writes fail with it.
    QString failure;
    // When set, the writes wait for it.
    ProjectsGate *gate = nullptr;

private:
    QCoro::Task<void> operation(const QString &call)
    {
        calls.append(call);
        return endAsSet(gate, cloudFailure(failure));
    }

    StreamControllers<QList<users::UserInfo>> m_members;
};

// Server functions that record every call and answer the map the test set (none: {}) or fail with
// the given text.
class RecordingFunctions : public repositories::CloudFunctionRepository
{
public:
    QCoro::Task<QVariantMap> call(QString name, QVariantMap arguments) override
    {
        calls.append({ name, arguments });
        std::exception_ptr error;
        if (!failure.isEmpty())
            error = std::make_exception_ptr(
                repositories::CloudFunctionError(QStringLiteral("internal"), failure));
        QVariantMap answerNow = answer;
        auto ending = endAsSet(gate, error);
        co_await std::move(ending);
        co_return answerNow;
    }
    QList<QPair<QString, QVariantMap>> calls;
    // What the calls answer (as it was when the call came).
    QVariantMap answer;
    QString failure;
    ProjectsGate *gate = nullptr;
};

} // namespace kestrane::test_support
