/*
 * Supplies the user-specific parts of a searchable, sorted company list: the stream of rows, the
 * search test and the sort order. They are overrides of CompanyListCubit's virtual methods, and
 * only the users repository is held here.
 */
#include "features/company/company_users_cubit.h"

namespace kestrane::company
{

QString toString(UserColumnName column)
{
    switch (column) {
    case UserColumnName::firstName:
        return QStringLiteral("UserColumnName.firstName");
    case UserColumnName::lastName:
        return QStringLiteral("UserColumnName.lastName");
    case UserColumnName::email:
        return QStringLiteral("UserColumnName.email");
    }
    return {};
}

CompanyUsersCubit::CompanyUsersCubit(
    change_notifiers::CurrentCompany &currentCompany, repositories::IUsersRepository &users)
    : CompanyListCubit(currentCompany, int(UserColumnName::firstName))
    , m_users(users)
{
    // Must run here and not in the base constructor: there, virtual calls would not yet reach this
    // class and m_users would be unbound.
    start();
}

CompanyUsersCubit::~CompanyUsersCubit() = default;

async::Stream<QList<users::UserInfo>> CompanyUsersCubit::listOf(const QString &companyId)
{
    return m_users.usersOfCompany(companyId);
}

bool CompanyUsersCubit::matches(const users::UserInfo &user, const QString &lowerSearch) const
{
    // Only the fields are lowered, so the search must arrive in lower case: "an" finds "Ann", "An"
    // does not. An empty search matches every user.
    return user.firstName.toLower().contains(lowerSearch)
        || user.lastName.toLower().contains(lowerSearch)
        || user.email.toLower().contains(lowerSearch);
}

bool CompanyUsersCubit::lessThan(const users::UserInfo &a, const users::UserInfo &b) const
{
    switch (m_column) {
    case UserColumnName::firstName:
        // Equal names give false in both directions, as a strict ordering for sorting requires.
        return QString::compare(a.firstName, b.firstName, Qt::CaseSensitive) < 0;
    case UserColumnName::lastName:
        return QString::compare(a.lastName, b.lastName, Qt::CaseSensitive) < 0;
    case UserColumnName::email:
        return QString::compare(a.email, b.email, Qt::CaseSensitive) < 0;
    }
    return false;
}

} // namespace kestrane::company
