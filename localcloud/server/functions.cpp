/*
 * Serves callable functions over HTTP: they are registered by name, routes are built from that
 * table, and a matching POST is unwrapped, its token checked, and its data handed to the function
 * as a coroutine. A function reports failure by throwing CallableError, which becomes the JSON
 * error answer. Register functions before addRoutes, because routes with a body limit of their own
 * come from the table as it stands then; one added later is still found, but under the general
 * route's limit.
 */
#include "functions.h"

#include <QJsonDocument>

namespace kestrane::cloud
{
namespace
{

Response callableError(
    const QString &status, const QString &message, const QJsonValue &details = {})
{
    QJsonObject error { { QStringLiteral("status"), status },
        { QStringLiteral("message"), message } };
    // The default {} is a null value and CallableError's default an undefined one; neither puts a
    // details key into the answer.
    if (!details.isUndefined() && !details.isNull())
        error.insert(QStringLiteral("details"), details);
    return Response::json(
        QJsonObject { { QStringLiteral("error"), error } }, Functions::httpStatus(status));
}

} // namespace

QString CallContext::requireUid() const
{
    if (!auth)
        throw CallableError(QStringLiteral("UNAUTHENTICATED"),
            QStringLiteral("The function must be called while signed in."));
    return uid();
}

QJsonObject CallContext::object() const
{
    if (!data.isObject())
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The function must be called with a map of arguments."));
    return data.toObject();
}

QString CallContext::text(const QString &key) const
{
    // object() throws first when data is no map. A missing key yields an undefined value, so it
    // gets the same error as a wrong type; an empty text passes.
    const QJsonValue value = object().value(key);
    if (!value.isString())
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The argument \"%1\" must be a text.").arg(key));
    return value.toString();
}

Functions::Functions(QString projectId, QString region, IdentityToolkit &identity)
    : m_projectId(std::move(projectId))
    , m_region(std::move(region))
    , m_identity(identity)
{
}

void Functions::add(const QString &name, CallableFunction function, qint64 maxBodyBytes)
{
    // A second add under the same name replaces both the function and its limit.
    m_functions.insert_or_assign(name, Entry { std::move(function), maxBodyBytes });
}

void Functions::addRoutes(Router &router)
{
    // A function that takes larger requests has a route of its own, for its body limit.
    for (const auto &[name, entry] : m_functions) {
        // The name is escaped to match literally, and captured as the third group so that call
        // reads the same three captures on either route.
        if (entry.maxBodyBytes > 0)
            router.add(
                "POST",
                QStringLiteral("/([^/]+)/([^/]+)/(%1)").arg(QRegularExpression::escape(name)),
                [this](Request r) { return call(std::move(r)); },
                BodyPolicy::upTo(entry.maxBodyBytes));
    }
    router.add("POST", QStringLiteral("/([^/]+)/([^/]+)/([^/]+)"),
        [this](Request r) { return call(std::move(r)); });
}

// Not the reverse of rpcStatusName: FAILED_PRECONDITION goes out as 400 here, while there 412
// gives that name. Unknown names answer 500.
int Functions::httpStatus(const QString &status)
{
    static const std::map<QString, int> statuses {
        { QStringLiteral("OK"), 200 },
        { QStringLiteral("CANCELLED"), 499 },
        { QStringLiteral("UNKNOWN"), 500 },
        { QStringLiteral("INVALID_ARGUMENT"), 400 },
        { QStringLiteral("DEADLINE_EXCEEDED"), 504 },
        { QStringLiteral("NOT_FOUND"), 404 },
        { QStringLiteral("ALREADY_EXISTS"), 409 },
        { QStringLiteral("PERMISSION_DENIED"), 403 },
        { QStringLiteral("UNAUTHENTICATED"), 401 },
        { QStringLiteral("RESOURCE_EXHAUSTED"), 429 },
        { QStringLiteral("FAILED_PRECONDITION"), 400 },
        { QStringLiteral("ABORTED"), 409 },
        { QStringLiteral("OUT_OF_RANGE"), 400 },
        { QStringLiteral("UNIMPLEMENTED"), 501 },
        { QStringLiteral("INTERNAL"), 500 },
        { QStringLiteral("UNAVAILABLE"), 503 },
        { QStringLiteral("DATA_LOSS"), 500 },
    };
    auto it = statuses.find(status);
    return it == statuses.end() ? 500 : it->second;
}

QCoro::Task<Response> Functions::call(Request request)
{
    const QString project = request.captures.value(0);
    const QString region = request.captures.value(1);
    const QString name = request.captures.value(2);
    auto it = m_functions.find(name);
    if (project != m_projectId || region != m_region || it == m_functions.end())
        co_return callableError(QStringLiteral("NOT_FOUND"),
            QStringLiteral("Function %1 does not exist in region %2.").arg(name, region));
    const std::optional<QJsonObject> body = request.jsonBody();
    // The key must be present, but its value may be null: {"data": null} passes and {} is refused.
    if (!body || !body->contains(QStringLiteral("data")))
        co_return callableError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Bad Request"));
    CallContext context;
    context.data = body->value(QStringLiteral("data"));
    const QString token = request.authorization("Bearer");
    if (!token.isEmpty()) {
        const auto verified = m_identity.verifyIdToken(token);
        // A text in the variant means the token was refused; otherwise it holds the claims.
        // Without a token auth stays empty, and the function itself decides through requireUid.
        if (std::holds_alternative<QString>(verified))
            co_return callableError(
                QStringLiteral("UNAUTHENTICATED"), QStringLiteral("Unauthenticated"));
        context.auth = std::get<QJsonObject>(verified);
    }
    // The copy lives in this coroutine's frame, so a suspended function keeps its captures even if
    // add replaces the entry meanwhile.
    CallableFunction function = it->second.function;
    try {
        const QJsonValue result = co_await function(std::move(context));
        co_return Response::json(QJsonObject { { QStringLiteral("result"), result } });
    } catch (const CallableError &e) {
        // This handler must come before the next, since CallableError is a std::exception too.
        // Only its text reaches the caller; other exceptions are logged and answered as plain
        // INTERNAL.
        co_return callableError(e.status, e.message, e.details);
    } catch (const std::exception &e) {
        qWarning("kestrane-cloud: function %s failed: %s", qPrintable(name), e.what());
        co_return callableError(QStringLiteral("INTERNAL"), QStringLiteral("INTERNAL"));
    }
}

} // namespace kestrane::cloud
