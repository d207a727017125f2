/*
 * Turns a function name and JSON arguments into one HTTP POST, and the answer into a decoded value
 * or a FunctionsException. FirebaseFunctions keeps the app and options in a shared Impl and hands
 * it to an HttpsCallable, whose call() fetches the token, builds the address through url(), sends,
 * and sorts the answer. A failure is first reduced to a code, taken from the error body or else
 * from the HTTP status; the exception's constructor then maps that code to the RemoteStatus that
 * its base class carries.
 */
#include "firebase/functions/firebase_functions.h"

#include "firebase/auth/firebase_auth.h"
#include "firebase/core/token_provider.h"
#include "http/http_client.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <map>

namespace kestrane::firebase
{

// The base class is initialised before the members, so code and message are still whole when they
// are classified and joined to "[not-found] Some text"; code is moved into m_code afterwards.
FunctionsException::FunctionsException(QString code, QString message, QJsonValue details)
    : RemoteError(statusOfCode(code), message, QStringLiteral("[") + code + QStringLiteral("] ") + message)
    , m_code(std::move(code))
    , m_details(std::move(details))
{
}

RemoteStatus FunctionsException::statusOfCode(const QString &code)
{
    // Codes without an entry, such as "internal", "aborted" or "unknown", come out as Other.
    static const QHash<QString, RemoteStatus> table {
        { QStringLiteral("unavailable"), RemoteStatus::Network },
        { QStringLiteral("deadline-exceeded"), RemoteStatus::Timeout },
        { QStringLiteral("unauthenticated"), RemoteStatus::Unauthenticated },
        { QStringLiteral("not-found"), RemoteStatus::NotFound },
        { QStringLiteral("permission-denied"), RemoteStatus::Refused },
        { QStringLiteral("invalid-argument"), RemoteStatus::Refused },
        { QStringLiteral("already-exists"), RemoteStatus::Refused },
        { QStringLiteral("failed-precondition"), RemoteStatus::Refused },
        { QStringLiteral("out-of-range"), RemoteStatus::Refused },
    };
    return table.value(code, RemoteStatus::Other);
}

QString FunctionsException::codeOfStatus(const QString &status)
{
    // The match is exact, including case, so a status in any other spelling becomes "unknown"
    // instead of a code that nothing else here knows.
    static const QStringList known { QStringLiteral("OK"), QStringLiteral("CANCELLED"),
        QStringLiteral("UNKNOWN"), QStringLiteral("INVALID_ARGUMENT"),
        QStringLiteral("DEADLINE_EXCEEDED"), QStringLiteral("NOT_FOUND"),
        QStringLiteral("ALREADY_EXISTS"), QStringLiteral("PERMISSION_DENIED"),
        QStringLiteral("RESOURCE_EXHAUSTED"), QStringLiteral("FAILED_PRECONDITION"),
        QStringLiteral("ABORTED"), QStringLiteral("OUT_OF_RANGE"), QStringLiteral("UNIMPLEMENTED"),
        QStringLiteral("INTERNAL"), QStringLiteral("UNAVAILABLE"), QStringLiteral("DATA_LOSS"),
        QStringLiteral("UNAUTHENTICATED") };
    if (!known.contains(status))
        return QStringLiteral("unknown");
    // The result has to be spelled like the keys in statusOfCode(): "DEADLINE_EXCEEDED" becomes
    // "deadline-exceeded", which is then found there as Timeout.
    return status.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString FunctionsException::codeOfHttpStatus(int status)
{
    // One HTTP status yields one code, so "failed-precondition", "already-exists" and
    // "out-of-range" cannot come from here; they need a status text in the error body.
    switch (status) {
    case 200:
        return QStringLiteral("ok");
    case 400:
        return QStringLiteral("invalid-argument");
    case 401:
        return QStringLiteral("unauthenticated");
    case 403:
        return QStringLiteral("permission-denied");
    case 404:
        return QStringLiteral("not-found");
    case 409:
        return QStringLiteral("aborted");
    case 429:
        return QStringLiteral("resource-exhausted");
    case 499:
        return QStringLiteral("cancelled");
    case 500:
        return QStringLiteral("internal");
    case 501:
        return QStringLiteral("unimplemented");
    case 503:
        return QStringLiteral("unavailable");
    case 504:
        return QStringLiteral("deadline-exceeded");
    default:
        return QStringLiteral("unknown");
    }
}

// Works from the top down by recursion: arrays and plain objects are rebuilt with decoded
// children, and texts, numbers, booleans and null come back unchanged.
QJsonValue decodeCallableValue(const QJsonValue &value)
{
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(decodeCallableValue(v));
        return out;
    }
    if (!value.isObject())
        return value;
    const QJsonObject object = value.toObject();
    const QString type = object.value(QStringLiteral("@type")).toString();
    // A wrapper has exactly these two keys; an object with a third key is taken as ordinary data,
    // even with a matching "@type".
    if (object.size() == 2 && object.contains(QStringLiteral("value"))
        && (type == QStringLiteral("type.googleapis.com/google.protobuf.Int64Value")
            || type == QStringLiteral("type.googleapis.com/google.protobuf.UInt64Value"))) {
        bool ok = false;
        // The number travels as decimal text. When it does not parse as a signed 64-bit number, ok
        // stays false and the object is kept in its wrapped form by the loop below.
        const qint64 n = object.value(QStringLiteral("value")).toString().toLongLong(&ok);
        if (ok)
            return QJsonValue(n);
    }
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(it.key(), decodeCallableValue(it.value()));
    return out;
}

FunctionsOptions FunctionsOptions::forApp(const FirebaseApp &app, const QString &region)
{
    FunctionsOptions o;
    o.projectId = app.options().projectId;
    o.region = region;
    // The variable is read when the options are made, so for instanceFor() the value at the first
    // use of a region stays in force. Blank text counts as unset.
    o.emulatorHost = qEnvironmentVariable("FUNCTIONS_EMULATOR_HOST").trimmed();
    // This is the default authentication client's provider whichever app is passed; a caller with
    // its own client replaces the field, as CloudSession does.
    o.tokenProvider = FirebaseAuth::instance().tokenProvider();
    return o;
}

struct FirebaseFunctions::Impl {
    // Held by reference: the app must outlive the clients, the callables and the calls still under
    // way.
    FirebaseApp &app;
    FunctionsOptions options;
};

FirebaseFunctions::FirebaseFunctions(FirebaseApp &app, FunctionsOptions options)
    : d(std::make_shared<Impl>(Impl { app, std::move(options) }))
{
    app.markUsed();
}

FirebaseFunctions &FirebaseFunctions::instanceFor(const QString &region)
{
    static std::map<QString, std::unique_ptr<FirebaseFunctions>> instances;
    // The lookup inserts an empty slot for a new region. If making the client throws, the slot
    // stays empty and the next call tries again. Since the map stores pointers, references given
    // out earlier stay valid as regions are added.
    auto &slot = instances[region];
    if (!slot) {
        FirebaseApp &app = FirebaseApp::defaultApp();
        slot = std::make_unique<FirebaseFunctions>(app, FunctionsOptions::forApp(app, region));
    }
    return *slot;
}

const FunctionsOptions &FirebaseFunctions::options() const
{
    return d->options;
}

QUrl FirebaseFunctions::url(const QString &name) const
{
    const FunctionsOptions &o = d->options;
    // The emulator serves projects and regions under one host, so both go into the path; in
    // production they are part of the host name and the path is just the function name.
    if (!o.emulatorHost.isEmpty()) {
        ServiceEndpoint e { o.emulatorHost, QString() };
        return e.url(
            QLatin1Char('/') + o.projectId + QLatin1Char('/') + o.region + QLatin1Char('/') + name);
    }
    ServiceEndpoint e { QString(),
        o.region + QLatin1Char('-') + o.projectId + QStringLiteral(".cloudfunctions.net") };
    return e.url(QLatin1Char('/') + name);
}

HttpsCallable FirebaseFunctions::httpsCallable(
    const QString &name, std::chrono::milliseconds timeout) const
{
    // Sharing the Impl lets a callable be used after the FirebaseFunctions that made it is gone.
    return HttpsCallable(d, name, timeout);
}

HttpsCallable::HttpsCallable(std::shared_ptr<FirebaseFunctions::Impl> functions, QString name,
    std::chrono::milliseconds timeout)
    : m_functions(std::move(functions))
    , m_name(std::move(name))
    , m_timeout(timeout)
{
}

QCoro::Task<QJsonValue> HttpsCallable::call(QJsonValue data) const
{
    // The members are copied into the coroutine before it first suspends, because the callable is
    // often a temporary, as in httpsCallable(name).call(). Nothing after the first co_await may
    // touch this.
    std::shared_ptr<FirebaseFunctions::Impl> functions = m_functions;
    const QString name = m_name;
    const auto timeout = m_timeout;
    // Fetched anew for each call, so one callable follows sign-in and sign-out. The time spent
    // here is not part of the timeout, which is set on the request below.
    QCoro::Task<QString> getting = currentToken(functions->options.tokenProvider);
    const QString token = co_await std::move(getting);
    FirebaseFunctions client(functions->app, functions->options);
    http::HttpRequest request = http::HttpRequest::postJson(
        client.url(name), QJsonObject { { QStringLiteral("data"), data } });
    if (!token.isEmpty())
        request.setHeader(
            QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8());
    request.timeout = timeout;
    http::HttpResponse response;
    try {
        // The client is built with the options' clock, so the time limit can be driven by a fake
        // clock in tests.
        http::HttpClient plain(functions->app.http().manager(), functions->options.clock);
        QCoro::Task<http::HttpResponse> sending = plain.send(std::move(request));
        response = co_await std::move(sending);
    } catch (const http::HttpError &e) {
        // A time limit that ran out becomes Timeout for the caller; other transport failures
        // become "unavailable", which is Network.
        if (e.kind() == http::HttpError::Kind::Timeout)
            throw FunctionsException(
                QStringLiteral("deadline-exceeded"), QStringLiteral("deadline-exceeded"));
        throw FunctionsException(QStringLiteral("unavailable"), e.message());
    }
    const std::optional<QJsonObject> body = response.jsonObject();
    // The error object is looked for before the HTTP status is judged, so an answer with status
    // 200 and an "error" object is a failure too.
    if (body && body->value(QStringLiteral("error")).isObject()) {
        const QJsonObject error = body->value(QStringLiteral("error")).toObject();
        const QString status = error.value(QStringLiteral("status")).toString();
        // The status text wins because it is finer: HTTP 400 with "FAILED_PRECONDITION" gives
        // "failed-precondition", while 400 without a status text gives "invalid-argument".
        const QString code = status.isEmpty()
            ? FunctionsException::codeOfHttpStatus(response.status)
            : FunctionsException::codeOfStatus(status);
        QString message = error.value(QStringLiteral("message")).toString();
        if (message.isEmpty())
            message = code;
        throw FunctionsException(
            code, message, decodeCallableValue(error.value(QStringLiteral("details"))));
    }
    // Without an error object the code doubles as the message: an HTML page with status 500 gives
    // "internal" for both. Success means exactly 200, so 204 fails as "unknown".
    if (response.status != 200) {
        const QString code = FunctionsException::codeOfHttpStatus(response.status);
        throw FunctionsException(code, code);
    }
    if (!body)
        throw FunctionsException(
            QStringLiteral("internal"), QStringLiteral("Response is not valid JSON object."));
    // "result" is preferred and "data" is the fallback. Presence is tested, not the value, so
    // {"result": null} is a valid answer that returns null.
    const QString key = body->contains(QStringLiteral("result")) ? QStringLiteral("result")
                                                                 : QStringLiteral("data");
    if (!body->contains(key))
        throw FunctionsException(
            QStringLiteral("internal"), QStringLiteral("Response is missing data field."));
    co_return decodeCallableValue(body->value(key));
}

} // namespace kestrane::firebase
