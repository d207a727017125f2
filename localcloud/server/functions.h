#pragma once
// The callable server functions: "POST /<project>/<region>/<name>" with {"data": ...}, answered
// with {"result": ...} or {"error": {"status", "message", "details"?}} and the HTTP status of the
// error's status. The caller's ID token, when sent ("authorization: Bearer <token>"), is checked
// first: an invalid one is refused as UNAUTHENTICATED before the function runs.

#include "http_types.h"
#include "identity_toolkit.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>
#include <stdexcept>

namespace kestrane::cloud
{

// Thrown by a function to answer with an error. status is a callable status name
// ("INVALID_ARGUMENT", "PERMISSION_DENIED", ...).
class CallableError : public std::runtime_error
{
public:
    CallableError(QString status, QString message, QJsonValue details = QJsonValue::Undefined)
        : std::runtime_error(message.toStdString())
        , status(std::move(status))
        , message(std::move(message))
        , details(std::move(details))
    {
    }
    QString status;
    QString message;
    QJsonValue details;
};

struct CallContext {
    QJsonValue data;
    // The caller's ID-token claims; nullopt for a caller without a token.
    std::optional<QJsonObject> auth;

    QString uid() const { return auth ? auth->value(QStringLiteral("sub")).toString() : QString(); }
    // The uid, or CallableError UNAUTHENTICATED.
    QString requireUid() const;
    // data as an object, or CallableError INVALID_ARGUMENT.
    QJsonObject object() const;
    // A required text argument, or CallableError INVALID_ARGUMENT naming it.
    QString text(const QString &key) const;
};

using CallableFunction = std::function<QCoro::Task<QJsonValue>(CallContext)>;

class Functions
{
public:
    Functions(QString projectId, QString region, IdentityToolkit &identity);

    // maxBodyBytes: the largest request the function takes (0: the server's limit for ordinary
    // requests).
    void add(const QString &name, CallableFunction function, qint64 maxBodyBytes = 0);
    // Goes last in the router: its last path pattern takes any three segments.
    void addRoutes(Router &router);

    static int httpStatus(const QString &status);

private:
    QCoro::Task<Response> call(Request request);

    QString m_projectId;
    QString m_region;
    IdentityToolkit &m_identity;
    struct Entry {
        CallableFunction function;
        qint64 maxBodyBytes = 0;
    };
    std::map<QString, Entry> m_functions;
};

} // namespace kestrane::cloud
