#pragma once
// How the cloud clients get the signed-in user's ID token for a call.

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace kestrane::firebase
{

// Hands out the ID token of the signed-in user; the empty text means no user (the call goes out
// unauthenticated).
using TokenProvider = std::function<QCoro::Task<QString>()>;

// The token the provider hands out now; the empty text when there is no provider. The provider
// is kept alive while its task runs.
QCoro::Task<QString> currentToken(TokenProvider provider);

} // namespace kestrane::firebase
