/*
 * Stands in for the bin editor's store: a call first adds a line to one shared log and then
 * answers or throws as the flags say. The log therefore holds failed calls too, in the order they
 * were made.
 */
#pragma once
// A bin editor repository for tests: the members are set by the test; the writes are recorded.

#include "features/bins/bin_edit_repository.h"
#include "features/navigation/testing/gate.h"

#include <QStringList>

#include <stdexcept>

namespace kestrane::test_support
{

class FakeBinEditRepository : public bins::IBinEditRepository
{
public:
    QCoro::Task<QList<users::UserInfo>> getUsers(QString projectId) override
    {
        // Logged before the gate, so a test can see the request while its answer is held. The
        // failure flag is read after the gate and can still be set during the wait.
        calls.append(QStringLiteral("getUsers ") + projectId);
        if (membersGate)
            co_await membersGate->pass();
        if (failRead)
            throw std::runtime_error("unavailable");
        // A copy: QCoro moves from what co_return names.
        QList<users::UserInfo> copy = members;
        co_return copy;
    }
    QCoro::Task<void> updateBin(QString projectId, QString binId, QString name,
        QString description, QStringList removed, QStringList added) override
    {
        // Removing u2 and adding u3 and u4 ends the line with "-[u2] +[u3,u4]"; an empty list
        // shows as "-[]".
        calls.append(QStringLiteral("updateBin %1 %2 %3 %4 -[%5] +[%6]")
                         .arg(projectId, binId, name, description,
                             removed.join(QLatin1Char(',')), added.join(QLatin1Char(','))));
        co_return;
    }
    QCoro::Task<void> addUser(QString projectId, QString binId, QString userId) override
    {
        calls.append(QStringLiteral("addUser %1 %2 %3").arg(projectId, binId, userId));
        if (failWrites)
            throw std::runtime_error("permission-denied");
        co_return;
    }
    QCoro::Task<void> deleteBin(QString projectId, QString binId) override
    {
        calls.append(QStringLiteral("deleteBin %1 %2").arg(projectId, binId));
        co_return;
    }

    QList<users::UserInfo> members;
    QStringList calls;
    // Not owned: the gate must outlive a read waiting at it. Null lets reads answer without
    // waiting.
    test_support::Gate *membersGate = nullptr;
    bool failRead = false;
    bool failWrites = false;
};

inline users::UserInfo member(const QString &id, const QString &firstName,
    const QString &lastName = QStringLiteral("Doe"))
{
    users::UserInfo user;
    user.id = id;
    user.firstName = firstName;
    user.lastName = lastName;
    user.email = id + QStringLiteral("@example.com");
    user.permissions = QList<users::Permission> {};
    return user;
}

} // namespace kestrane::test_support
