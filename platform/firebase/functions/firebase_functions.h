#pragma once
// The server-functions client: named functions of a region, called with the callable protocol.
//
//   HttpsCallable f =
//   FirebaseFunctions::instanceFor(u"europe-west1"_s).httpsCallable(u"leave_project"_s); QJsonValue
//   result = co_await f.call(QJsonObject{{u"projectId"_s, id}});
//
// A call POSTs {"data": <arguments>} with "authorization: Bearer <ID token>" (when signed in)
// and gives the answer's "result". A failure throws FunctionsException with the server's code
// and message; no call is repeated. With FUNCTIONS_EMULATOR_HOST=host:port the function
// <name> is http://host:port/<project>/<region>/<name>, else
// https://<region>-<project>.cloudfunctions.net/<name>.

#include "async/clock.h"
#include "firebase/core/app_options.h"
#include "firebase/core/firebase_app.h"
#include "firebase/core/remote_error.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace kestrane::firebase
{

class FunctionsException : public RemoteError
{
public:
    // code: "invalid-argument", "permission-denied", "not-found", "unauthenticated",
    // "deadline-exceeded", "unavailable", "internal", ... (the callable status in lower case
    // with hyphens).
    FunctionsException(QString code, QString message, QJsonValue details = QJsonValue::Undefined);

    const QString &code() const { return m_code; }
    const QJsonValue &details() const { return m_details; }

    // "unavailable" is Network, "deadline-exceeded" Timeout, "unauthenticated",
    // "not-found", "permission-denied", "invalid-argument", "already-exists",
    // "failed-precondition" and "out-of-range" Refused; the rest Other.
    static RemoteStatus statusOfCode(const QString &code);

    // "INVALID_ARGUMENT" -> "invalid-argument"; an unknown status -> "unknown".
    static QString codeOfStatus(const QString &status);
    // The code of an answer without an error body, by its HTTP status.
    static QString codeOfHttpStatus(int status);

private:
    QString m_code;
    QJsonValue m_details;
};

struct FunctionsOptions {
    QString projectId;
    QString region = QStringLiteral("europe-west1");
    // The emulator's host:port, or empty for production.
    QString emulatorHost;
    // The caller's ID token for each call; empty text: the call goes without one.
    std::function<QCoro::Task<QString>()> tokenProvider;
    // Time limits run on this clock; nullptr: the default clock.
    async::Clock *clock = nullptr;

    // The app's project, FUNCTIONS_EMULATOR_HOST, and the ID token of the default
    // authentication client.
    static FunctionsOptions forApp(const FirebaseApp &app, const QString &region);
};

class HttpsCallable;

class FirebaseFunctions
{
public:
    FirebaseFunctions(FirebaseApp &app, FunctionsOptions options);

    // The client of the default cloud app for a region, made on first use and kept.
    static FirebaseFunctions &instanceFor(const QString &region = QStringLiteral("europe-west1"));

    HttpsCallable httpsCallable(
        const QString &name, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    QUrl url(const QString &name) const;
    const FunctionsOptions &options() const;

private:
    friend class HttpsCallable;
    struct Impl;
    std::shared_ptr<Impl> d;
};

class HttpsCallable
{
public:
    const QString &name() const { return m_name; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // The function's result; FunctionsException on any failure.
    QCoro::Task<QJsonValue> call(QJsonValue data = QJsonValue::Null) const;

private:
    friend class FirebaseFunctions;
    HttpsCallable(std::shared_ptr<FirebaseFunctions::Impl> functions, QString name,
        std::chrono::milliseconds timeout);

    std::shared_ptr<FirebaseFunctions::Impl> m_functions;
    QString m_name;
    std::chrono::milliseconds m_timeout;
};

// Reads the callable protocol's wrapped numbers ({"@type": ".../google.protobuf.Int64Value",
// "value": "12"}) back into numbers, everywhere in value.
QJsonValue decodeCallableValue(const QJsonValue &value);

} // namespace kestrane::firebase
