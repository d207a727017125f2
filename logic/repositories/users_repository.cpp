/*
 * Follows the user documents stored below a company and delivers them as a live list. Each query
 * snapshot is parsed whole into a new list, so a listener receives complete lists and never has to
 * merge changes.
 */
#include "repositories/users_repository.h"

#include "repositories/document_store.h"
#include "utils/snapshot_parsing.h"

namespace kestrane::repositories
{

UsersRepository::UsersRepository()
    : UsersRepository(defaultFirestore())
{
}

UsersRepository::UsersRepository(firebase::Firestore db)
    : m_db(std::move(db))
{
}

async::Stream<QList<users::UserInfo>> UsersRepository::usersOfCompany(const QString &companyId)
{
    return queryStream(
        m_db.collection(QStringLiteral("companies/") + companyId + QStringLiteral("/users")))
        .map([](const firebase::QuerySnapshot &snapshot) {
            return utils::SnapshotParsing::parseSnapshots(snapshot, &users::UserInfo::fromJson);
        });
}

} // namespace kestrane::repositories
