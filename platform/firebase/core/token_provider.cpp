/*
 * Awaits the provider from a coroutine that owns its copy, or yields an empty token without one.
 */
#include "firebase/core/token_provider.h"

namespace kestrane::firebase
{

QCoro::Task<QString> currentToken(TokenProvider provider)
{
    if (!provider)
        co_return QString();
    co_return co_await provider();
}

} // namespace kestrane::firebase
