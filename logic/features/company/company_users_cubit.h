#pragma once
// The company's users for a table, followed live for the signed-in user's company.

#include "change_notifiers/current_company.h"
#include "features/company/company_list_cubit.h"
#include "features/users/user_info.h"
#include "repositories/users_repository.h"

namespace kestrane::company
{

// The table's columns; the list is sorted by first name (sortIndex 0).
enum class UserColumnName { firstName, lastName, email };

// "UserColumnName.firstName"
QString toString(UserColumnName column);

struct CompanyUsersStateNames {
    static constexpr const char *kState = "CompanyUsersState";
    static constexpr const char *kItems = "users";
    static constexpr const char *kSelected = "selectedUserIds";
};
using CompanyUsersState = CompanyListState<users::UserInfo, CompanyUsersStateNames>;

class CompanyUsersCubit : public CompanyListCubit<users::UserInfo, CompanyUsersStateNames>
{
    Q_OBJECT
public:
    CompanyUsersCubit(
        change_notifiers::CurrentCompany &currentCompany, repositories::IUsersRepository &users);
    ~CompanyUsersCubit() override;

    UserColumnName sortColumn() const { return m_column; }

protected:
    async::Stream<QList<users::UserInfo>> listOf(const QString &companyId) override;
    // In the first name, the last name or the e-mail.
    bool matches(const users::UserInfo &user, const QString &lowerSearch) const override;
    // By first name, comparing code units (capitals before small letters, no locale rules).
    bool lessThan(const users::UserInfo &a, const users::UserInfo &b) const override;

private:
    repositories::IUsersRepository &m_users;
    UserColumnName m_column = UserColumnName::firstName;
};

} // namespace kestrane::company
