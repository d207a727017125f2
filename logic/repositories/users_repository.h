#pragma once
// Users of a company.

#include "async/stream.h"
#include "features/users/user_info.h"
#include "firebase/firestore/firestore.h"

#include <QList>

namespace kestrane::repositories
{

class IUsersRepository
{
public:
    virtual ~IUsersRepository() = default;
    // "companies/<id>/users" followed live; unreadable documents are logged and left out.
    virtual async::Stream<QList<users::UserInfo>> usersOfCompany(const QString &companyId) = 0;
};

class UsersRepository : public IUsersRepository
{
public:
    UsersRepository();
    explicit UsersRepository(firebase::Firestore db);

    async::Stream<QList<users::UserInfo>> usersOfCompany(const QString &companyId) override;

private:
    firebase::Firestore m_db;
};

} // namespace kestrane::repositories
