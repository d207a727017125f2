/*
 * Wraps tokens as coroutine providers and gathers the connection options from settings and the
 * environment.
 */
#include "firebase/firestore/firestore_options.h"

#include "config/settings.h"

namespace kestrane::firebase
{

TokenProvider fixedToken(QString token)
{
    // The token is read from the lambda's capture before anything suspends; a co_await ahead of it
    // would tie the task to the lambda's lifetime.
    return [token = std::move(token)]() -> QCoro::Task<QString> { co_return token; };
}

TokenProvider immediateToken(std::function<QString()> provider)
{
    return [provider = std::move(provider)]() -> QCoro::Task<QString> {
        // An empty function gives an empty token instead of throwing std::bad_function_call.
        co_return provider ? provider() : QString();
    };
}

FirestoreOptions FirestoreOptions::fromSettings()
{
    FirestoreOptions o;
    o.projectId
        = config::setting(QStringLiteral("firebase.projectId"), QStringLiteral("demo-kestrane"));
    o.databaseId
        = config::setting(QStringLiteral("firestore.databaseId"), QStringLiteral("(default)"));
    o.host = config::setting(
        QStringLiteral("firestore.host"), QStringLiteral("firestore.googleapis.com"));
    o.emulatorHost = qEnvironmentVariable("FIRESTORE_EMULATOR_HOST");
    return o;
}

} // namespace kestrane::firebase
