#include "repositories/cloud_function_repository.h"

#include "config/settings.h"
#include "firebase/core/firebase_app.h"
#include "http/http_client.h"
#include "http/http_error.h"
#include "repositories/document_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

#include <chrono>

namespace kestrane::repositories
{
namespace
{

const QString kRegion = QStringLiteral("europe-west1");
constexpr std::chrono::seconds kTimeout { 60 };

// The functions client of the default app for the region: made on first use, then kept.
struct FunctionsClient {
    QString projectId;
    QString region;
    QString emulatorHost; // host:port, empty for the cloud
    std::shared_ptr<http::HttpClient> http;

    QUrl urlOf(const QString &name) const
    {
        if (!emulatorHost.isEmpty())
            return QUrl(
                QStringLiteral("http://%1/%2/%3/%4").arg(emulatorHost, projectId, region, name));
        return QUrl(
            QStringLiteral("https://%1-%2.cloudfunctions.net/%3").arg(region, projectId, name));
    }
};

FunctionsClient &functionsClient()
{
    static FunctionsClient client = [] {
        firebase::FirebaseApp &app = firebase::FirebaseApp::defaultApp();
        app.markUsed();
        FunctionsClient c;
        c.projectId = app.options().projectId;
        c.region = kRegion;
        // The local stack's functions: "functions.emulatorHost" (KESTRANE_FUNCTIONS_EMULATORHOST)
        // or FUNCTIONS_EMULATOR_HOST.
        c.emulatorHost = config::setting(QStringLiteral("functions.emulatorHost"),
            qEnvironmentVariable("FUNCTIONS_EMULATOR_HOST"));
        c.http = app.sharedHttp();
        return c;
    }();
    return client;
}

QString statusCode(const QString &status)
{
    // "NOT_FOUND" -> "not-found"
    return status.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace

CloudFunctionError::CloudFunctionError(QString code, QString message, QVariant details)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{
}

QCoro::Task<QVariant> callCloudFunction(QString name, QVariantMap arguments)
{
    FunctionsClient &client = functionsClient();
    QJsonObject body { { QStringLiteral("data"), QJsonObject::fromVariantMap(arguments) } };
    http::HttpRequest request = http::HttpRequest::postJson(client.urlOf(name), body);
    request.timeout = kTimeout;
    auto token = documentStoreToken();
    const QString idToken = co_await std::move(token);
    if (!idToken.isEmpty())
        request.setHeader(QByteArrayLiteral("authorization"), "Bearer " + idToken.toUtf8());

    http::HttpResponse response;
    try {
        auto sent = client.http->send(std::move(request));
        response = co_await std::move(sent);
    } catch (const http::HttpError &e) {
        if (e.kind() == http::HttpError::Kind::Timeout)
            throw CloudFunctionError(QStringLiteral("deadline-exceeded"), e.message());
        throw CloudFunctionError(QStringLiteral("unavailable"), e.message());
    }
    const std::optional<QJsonObject> answer = response.jsonObject();
    if (answer && answer->contains(QStringLiteral("error"))) {
        const QJsonObject error = answer->value(QStringLiteral("error")).toObject();
        throw CloudFunctionError(statusCode(error.value(QStringLiteral("status")).toString()),
            error.value(QStringLiteral("message")).toString(),
            error.value(QStringLiteral("details")).toVariant());
    }
    if (!response.isSuccess() || !answer || !answer->contains(QStringLiteral("result")))
        throw CloudFunctionError(QStringLiteral("internal"),
            QStringLiteral("Response is not valid JSON object (HTTP %1)").arg(response.status));
    co_return answer->value(QStringLiteral("result")).toVariant();
}

QCoro::Task<QVariantMap> FirebaseMobileCloudFunctionRepository::call(
    QString name, QVariantMap arguments)
{
    auto call = callCloudFunction(std::move(name), std::move(arguments));
    const QVariant result = co_await std::move(call);
    if (result.typeId() != QMetaType::QVariantMap)
        throw CloudFunctionTypeError("The function's answer is not a map");
    co_return result.toMap();
}

std::shared_ptr<CloudFunctionRepository> getCloudFunctionRepository()
{
    return std::make_shared<FirebaseMobileCloudFunctionRepository>();
}

} // namespace kestrane::repositories
