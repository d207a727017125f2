#pragma once
// The two texts of a sign-in.

#include <QString>

namespace kestrane::authentication
{

struct Credentials {
    QString acct; // the account's e-mail address
    QString spwd; // the password; never logged, so there is no text form
    bool operator==(const Credentials &) const = default;
};

} // namespace kestrane::authentication
