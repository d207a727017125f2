#pragma once
// A member of a project (or of a company) for the tests: the names and the e-mail (UTF-8) and the
// rights.

#include "features/users/permission.h"
#include "features/users/user_info.h"

#include <QList>
#include <QString>

#include <utility>

namespace kestrane::test_support
{

inline users::UserInfo member(const char *id, const char *first, const char *last = "",
    const char *email = "", QList<users::Permission> permissions = {})
{
    users::UserInfo u;
    u.id = QString::fromUtf8(id);
    u.firstName = QString::fromUtf8(first);
    u.lastName = QString::fromUtf8(last);
    u.email = QString::fromUtf8(email);
    u.permissions = std::move(permissions);
    return u;
}

} // namespace kestrane::test_support
