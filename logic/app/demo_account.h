#pragma once
// The built-in demo account: its e-mail, password and user id are settings.

#include "features/authentication/credentials.h"

namespace kestrane::app
{

struct DemoAccount {
    QString email;
    QString password;
    QString userId;
    authentication::Credentials credentials() const { return { email, password }; }
};

// Settings "demo.email", "demo.password", "demo.userId".
DemoAccount demoAccount();

} // namespace kestrane::app
