/*
 * Turns document-store queries under projects/<id>/bins into streams of parsed bins and clips, and
 * sends clip edits and deletions to the same tree. Download addresses come from a resolver
 * function handed in at construction, and both resolver factories end in downloadAddress(). The
 * streams parse each snapshot as it arrives; the writes are coroutines whose failures surface
 * where the caller awaits them.
 */
#include "repositories/bins_repository.h"

#include "features/projects/project.h"
#include "repositories/document_store.h"
#include "utils/snapshot_parsing.h"

#include <stdexcept>

namespace kestrane::repositories
{
namespace
{

// The address is taken by value because the coroutine outlives the call that started it. Being a
// coroutine, it also delivers an exception from refFromUrl at the caller's co_await, not at the
// call itself.
QCoro::Task<QString> downloadAddress(firebase::FirebaseStorage *storage, QString address)
{
    const firebase::StorageReference object = storage->refFromUrl(address);
    auto asking = object.getDownloadURL();
    const QUrl url = co_await std::move(asking);
    // Keeps escapes such as %20 and %2F in the text; the default formatting would turn %20 back
    // into a space.
    co_return url.toString(QUrl::FullyEncoded);
}

QString binsPath(const QString &projectId)
{
    return QStringLiteral("projects/") + projectId + QStringLiteral("/bins");
}

} // namespace

BinsRepository::BinsRepository()
    : BinsRepository(defaultFirestore(), defaultStorageResolver())
{
}

BinsRepository::SignedUrlResolver BinsRepository::storageResolver(
    firebase::FirebaseStorage &storage)
{
    // The lambda only calls the coroutine and is none itself, so a running task has its own copy
    // of the pointer and does not depend on the closure staying alive.
    return [storage = &storage](
               QString address) { return downloadAddress(storage, std::move(address)); };
}

BinsRepository::SignedUrlResolver BinsRepository::defaultStorageResolver()
{
    return [](QString address) {
        return downloadAddress(&firebase::FirebaseStorage::instance(), std::move(address));
    };
}

BinsRepository::BinsRepository(firebase::Firestore db, SignedUrlResolver signedUrls)
    : m_db(std::move(db))
    , m_signedUrls(std::move(signedUrls))
{
}

async::Stream<QList<bins::Bin>> BinsRepository::getBinsOfProject(
    const QString &projectId, const QString &userId)
{
    // The placeholder stands for a project that cannot be read: it has no bins to ask for.
    if (projectId == QLatin1String(projects::kInvalidProjectId))
        return async::Stream<QList<bins::Bin>>::empty();
    const auto query
        = m_db.collection(binsPath(projectId))
              .where(QStringLiteral("readers"), firebase::Query::Operator::ArrayContains, userId);
    return queryStream(query).map([](const firebase::QuerySnapshot &snapshot) {
        return utils::SnapshotParsing::parseSnapshots(snapshot, &bins::Bin::fromJson);
    });
}

async::Stream<bins::Bin> BinsRepository::getBin(const QString &projectId, const QString &binId)
{
    return documentStream(m_db.document(binsPath(projectId) + QLatin1Char('/') + binId))
        .map([](const firebase::DocumentSnapshot &snapshot) {
            return bins::Bin::fromJson(existingFields(snapshot, QStringLiteral("Bin")));
        });
}

async::Stream<QList<bins::MovieClip>> BinsRepository::getClipsOfBin(
    const QString &projectId, const QString &binId)
{
    return queryStream(
        m_db.collection(binsPath(projectId) + QLatin1Char('/') + binId + QStringLiteral("/clips")))
        .map([](const firebase::QuerySnapshot &snapshot) {
            return utils::SnapshotParsing::parseSnapshots(snapshot, &bins::MovieClip::fromJson);
        });
}

QCoro::Task<QString> BinsRepository::getSignedUrl(QString storageAddress)
{
    // Calling an empty std::function would throw std::bad_function_call, which says nothing about
    // the cause.
    if (!m_signedUrls)
        throw std::runtime_error("No file storage client is configured");
    auto resolve = m_signedUrls(storageAddress);
    co_return co_await std::move(resolve);
}

QCoro::Task<void> BinsRepository::updateClipMetadata(
    QString projectId, QString binId, QString clipId, QString name, QString description)
{
    QVariantMap fields;
    fields.insert(QStringLiteral("name"), name);
    fields.insert(QStringLiteral("description"), description);
    // Only the two fields in the map change. A merging set() would create a missing clip document
    // instead of failing.
    auto update = m_db.document(binsPath(projectId) + QLatin1Char('/') + binId
                          + QStringLiteral("/clips/") + clipId)
                      .update(fields);
    co_await std::move(update);
}

// Deletions made before a failure stay: if the second of three clips fails, the first is gone and
// the third untouched.
QCoro::Task<void> BinsRepository::deleteClips(
    QString projectId, QString binId, QList<bins::MovieClip> clips)
{
    const QString base = binsPath(projectId) + QLatin1Char('/') + binId + QStringLiteral("/clips/");
    for (const bins::MovieClip &clip : clips) {
        auto removal = m_db.document(base + clip.id).remove();
        co_await std::move(removal);
    }
}

} // namespace kestrane::repositories
