#pragma once
// Shared bins and their clips.

#include "async/stream.h"
#include "features/bins/bin.h"
#include "features/bins/movie_clip.h"
#include "firebase/firestore/firestore.h"
#include "firebase/storage/firebase_storage.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace kestrane::repositories
{

class IBinsRepository
{
public:
    virtual ~IBinsRepository() = default;

    // The bins whose "readers" hold the user; unreadable ones are logged and left out.
    virtual async::Stream<QList<bins::Bin>> getBinsOfProject(
        const QString &projectId, const QString &userId)
        = 0;
    // A missing or unreadable bin is an error event; the stream goes on.
    virtual async::Stream<bins::Bin> getBin(const QString &projectId, const QString &binId) = 0;
    virtual async::Stream<QList<bins::MovieClip>> getClipsOfBin(
        const QString &projectId, const QString &binId)
        = 0;
    // The download address of the object that a cloud-storage address names.
    virtual QCoro::Task<QString> getSignedUrl(QString storageAddress) = 0;
    // Fails when the clip's document does not exist.
    virtual QCoro::Task<void> updateClipMetadata(
        QString projectId, QString binId, QString clipId, QString name, QString description)
        = 0;
    // One after the other; stops at the first failure.
    virtual QCoro::Task<void> deleteClips(
        QString projectId, QString binId, QList<bins::MovieClip> clips)
        = 0;
};

class BinsRepository : public IBinsRepository
{
public:
    // Turns a storage address into a download address (the file storage client).
    using SignedUrlResolver = std::function<QCoro::Task<QString>(QString)>;

    // On the application's document store and file storage client.
    BinsRepository();
    // Without a resolver getSignedUrl fails.
    explicit BinsRepository(firebase::Firestore db, SignedUrlResolver signedUrls = {});

    // The download address (with its token) of the object that a "gs://<bucket>/<path>" address
    // or a download address of the storage service names; the storage client's
    // firebase::StorageException for any other text ("invalid-url"), a missing object
    // ("object-not-found") or a refused one. The client must outlive the resolver.
    static SignedUrlResolver storageResolver(firebase::FirebaseStorage &storage);
    // The same with the default cloud app's storage client, taken on first use.
    static SignedUrlResolver defaultStorageResolver();

    async::Stream<QList<bins::Bin>> getBinsOfProject(
        const QString &projectId, const QString &userId) override;
    async::Stream<bins::Bin> getBin(const QString &projectId, const QString &binId) override;
    async::Stream<QList<bins::MovieClip>> getClipsOfBin(
        const QString &projectId, const QString &binId) override;
    QCoro::Task<QString> getSignedUrl(QString storageAddress) override;
    QCoro::Task<void> updateClipMetadata(QString projectId, QString binId, QString clipId,
        QString name, QString description) override;
    QCoro::Task<void> deleteClips(
        QString projectId, QString binId, QList<bins::MovieClip> clips) override;

private:
    firebase::Firestore m_db;
    SignedUrlResolver m_signedUrls;
};

} // namespace kestrane::repositories
