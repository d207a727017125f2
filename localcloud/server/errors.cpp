/*
 * Turns an HTTP status and a message into the JSON error body that clients of Google REST services
 * parse; the status name in it is derived from the same number that goes out as the HTTP status.
 */
#include "errors.h"

#include <QJsonArray>

namespace kestrane::cloud
{

QString rpcStatusName(int httpStatus)
{
    switch (httpStatus) {
    case 400:
        return QStringLiteral("INVALID_ARGUMENT");
    case 401:
        return QStringLiteral("UNAUTHENTICATED");
    case 403:
        return QStringLiteral("PERMISSION_DENIED");
    case 404:
        return QStringLiteral("NOT_FOUND");
    case 408:
        return QStringLiteral("DEADLINE_EXCEEDED");
    case 409:
        return QStringLiteral("ALREADY_EXISTS");
    case 411:
    case 431:
        return QStringLiteral("INVALID_ARGUMENT");
    case 412:
        return QStringLiteral("FAILED_PRECONDITION");
    case 413:
        return QStringLiteral("RESOURCE_EXHAUSTED");
    case 429:
    case 507:
        return QStringLiteral("RESOURCE_EXHAUSTED");
    case 501:
        return QStringLiteral("UNIMPLEMENTED");
    case 503:
        return QStringLiteral("UNAVAILABLE");
    default:
        // Statuses without a case go by their class: 502 gives INTERNAL, while 405 gives UNKNOWN.
        return httpStatus >= 500 ? QStringLiteral("INTERNAL") : QStringLiteral("UNKNOWN");
    }
}

Response googleError(int httpStatus, const QString &message)
{
    // The message is repeated inside errors, so a client that reads either place finds it. The
    // reason stays "invalid" whatever the status is.
    const QJsonObject error { { QStringLiteral("code"), httpStatus },
        { QStringLiteral("message"), message },
        { QStringLiteral("errors"),
            QJsonArray { QJsonObject { { QStringLiteral("message"), message },
                { QStringLiteral("domain"), QStringLiteral("global") },
                { QStringLiteral("reason"), QStringLiteral("invalid") } } } },
        { QStringLiteral("status"), rpcStatusName(httpStatus) } };
    return Response::json(QJsonObject { { QStringLiteral("error"), error } }, httpStatus);
}

} // namespace kestrane::cloud
