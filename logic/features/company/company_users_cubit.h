#pragma once
// The company's users.

#include "app/placeholder.h"
#include "change_notifiers/current_company.h"
#include "repositories/users_repository.h"

namespace kestrane::company
{

class CompanyUsersCubit : public app::Placeholder
{
public:
    CompanyUsersCubit(
        change_notifiers::CurrentCompany &currentCompany, repositories::UsersRepository &users)
        : app::Placeholder(QStringLiteral("CompanyUsersCubit"))
    {
    }
};

} // namespace kestrane::company
