#pragma once
// The cloud end of one synced project: the cloud's clips, jobs and project fields as live
// streams, the clip writes in batches with their thumbnails, the deletions of clips, and the
// reader's last-update mark.
//
// The mark only ever moves to the newest update time among the Silverstack rows that were read
// and then written or found unchanged, never to the wall clock: an edit made in Silverstack
// while its last change echoes back from the cloud is read again. It moves only once every batch
// of a save is written.
//
// A clip name that cannot be a document id or an object name ("/" in it, ".", "..", "__…__",
// control characters, an empty name, more than 1,500 bytes) is refused with a log line and never
// written.

#include "async/clock.h"
#include "async/stream.h"
#include "features/silverstack/silverstack_project_db.h"
#include "firebase/firestore/firestore.h"
#include "http/http_client.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace kestrane::firebase
{
class FirebaseStorage;
}

namespace kestrane::authentication
{
class IAuthFacade;
}

namespace kestrane::transfer
{

// Cloud documents by document id.
using CloudDocuments = QMap<QString, QVariantMap>;

class IKestraneDb
{
public:
    virtual ~IKestraneDb() = default;

    // "projects/<id>/clips", at most one snapshot per 5 seconds.
    virtual async::Stream<CloudDocuments> clips() = 0;
    // "projects/<id>/jobs" created after the reader's job limit, at most one per 5 seconds.
    virtual async::Stream<CloudDocuments> jobs() = 0;
    // The fields of "projects/<id>"; fails when the document does not exist.
    virtual async::Stream<QVariantMap> projectInfo() = 0;
    virtual QCoro::Task<void> saveProjectInfo(QVariantMap fields) = 0;
    // Merges the changed fields of each clip; see the top of this file for the mark.
    virtual QCoro::Task<void> saveClipsInfo(CloudDocuments changes) = 0;
    virtual QCoro::Task<void> deleteClips(QStringList names) = 0;
};

// Whether a clip name can be the id of its document and the last part of its thumbnail's name.
bool isWritableClipName(const QString &name);

// Who uploads the thumbnails: the signed-in user's id and a fresh ID token for each upload.
struct ThumbnailUploader {
    QString userId;
    std::function<QCoro::Task<QString>()> idToken;

    // The signed-in user of the authentication facade (which must outlive the uploader).
    static ThumbnailUploader of(authentication::IAuthFacade &auth, QString userId);
};

struct KestraneDbOptions {
    firebase::Firestore *db = nullptr; // the application's document store when null
    firebase::FirebaseStorage *storage = nullptr; // the default object storage when null
    async::Clock *clock = nullptr; // the default clock when null
};

class KestraneDb : public IKestraneDb
{
public:
    KestraneDb(http::HttpClient http, QString projectId,
        std::shared_ptr<silverstack::SilverstackProjectDb> projectDb, QString thumbnailsFolder,
        ThumbnailUploader uploader, KestraneDbOptions options = {});
    ~KestraneDb() override;

    async::Stream<CloudDocuments> clips() override;
    async::Stream<CloudDocuments> jobs() override;
    async::Stream<QVariantMap> projectInfo() override;
    QCoro::Task<void> saveProjectInfo(QVariantMap fields) override;
    QCoro::Task<void> saveClipsInfo(CloudDocuments changes) override;
    QCoro::Task<void> deleteClips(QStringList names) override;

    // Uploads the thumbnail unless it is missing or unchanged since this object uploaded it.
    QCoro::Task<void> _uploadThumbnail(QString clipName, QString path);

    // Uploads handed to the pool that have not ended yet.
    int pendingUploads() const;

    struct State;

private:
    std::shared_ptr<State> d;
};

} // namespace kestrane::transfer
