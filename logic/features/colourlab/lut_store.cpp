/*
 * Uploads one LUT file for the signed-in user: it reads the current user, awaits an ID token,
 * builds the upload request from both and awaits the response. Only status 200 counts as stored.
 * The class keeps references, so the three services must outlive it and every upload still
 * running.
 */
#include "features/colourlab/lut_store.h"

#include "firebase/auth/firebase_auth.h"
#include "firebase/storage/firebase_storage.h"
#include "http/http_client.h"
#include "logging/logger.h"
#include "utils/loggers.h"

namespace kestrane::colourlab
{

StorageLutStore::StorageLutStore(
    firebase::FirebaseAuth &auth, firebase::FirebaseStorage &storage, http::HttpClient &http)
    : m_auth(auth)
    , m_storage(storage)
    , m_http(http)
{
}

QString StorageLutStore::objectName(
    const QString &uid, const QString &projectId, const QString &fileName)
{
    return uid + QLatin1Char('/') + projectId + QStringLiteral("/LUTs/") + fileName;
}

QCoro::Task<bool> StorageLutStore::store(QString projectId, QString fileName, QByteArray bytes)
{
    logging::Logger &log = utils::logger(utils::kColourlabImporterLogger);
    // Copied before the first suspension, so the object name keeps the uid of the user who started
    // the upload even if the sign-in changes meanwhile.
    const std::optional<firebase::User> user = m_auth.currentUser();
    if (!user || user->uid.isEmpty()) {
        log.warning(QStringLiteral("Nobody is signed in to store the LUT ") + fileName);
        co_return false;
    }
    // An exception from an awaited task is rethrown at its co_await, so both awaits must stay
    // inside this block for a failure to become false.
    try {
        QCoro::Task<QString> token = m_auth.getIdToken(true);
        const QString idToken = co_await std::move(token);
        // The upload address percent-encodes the whole name.
        http::HttpRequest request = m_storage.uploadRequest(
            objectName(user->uid, projectId, fileName), std::move(bytes), idToken);
        QCoro::Task<http::HttpResponse> sending = m_http.send(std::move(request));
        const http::HttpResponse response = co_await std::move(sending);
        co_return response.status == 200;
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("The upload of the LUT ") + fileName
            + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

} // namespace kestrane::colourlab
