/*
 * Calls server functions by name with a map of arguments and returns the map they answer. The
 * functions client is either handed in or looked up for the region on first use, and the pointer
 * to it is kept for later calls.
 */
#include "repositories/cloud_function_repository.h"

#include <QJsonObject>
#include <QJsonValue>

namespace kestrane::repositories
{

QString cloudFunctionsRegion()
{
    return QStringLiteral("europe-west1");
}

FirebaseMobileCloudFunctionRepository::FirebaseMobileCloudFunctionRepository(
    firebase::FirebaseFunctions &functions)
    : m_functions(&functions)
{
}

firebase::FirebaseFunctions &FirebaseMobileCloudFunctionRepository::functions()
{
    if (!m_functions)
        m_functions = &firebase::FirebaseFunctions::instanceFor(cloudFunctionsRegion());
    return *m_functions;
}

QCoro::Task<QVariantMap> FirebaseMobileCloudFunctionRepository::call(
    QString name, QVariantMap arguments)
{
    const firebase::HttpsCallable callable = functions().httpsCallable(
        name, std::chrono::duration_cast<std::chrono::milliseconds>(kCloudFunctionTimeout));
    auto calling = callable.call(QJsonObject::fromVariantMap(arguments));
    const QJsonValue answer = co_await std::move(calling);
    // Checked first because toObject gives an empty object for a text, a list or null, which the
    // caller could not tell from an empty map.
    if (!answer.isObject())
        throw CloudFunctionTypeError(
            "The answer of the server function " + name.toStdString() + " is not a map");
    co_return answer.toObject().toVariantMap();
}

std::shared_ptr<CloudFunctionRepository> getCloudFunctionRepository()
{
    return std::make_shared<FirebaseMobileCloudFunctionRepository>();
}

} // namespace kestrane::repositories
