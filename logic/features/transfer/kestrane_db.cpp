/*
 * Connects a project's documents in the cloud with the local clip reader. The clips, the jobs and
 * the project document are offered as streams; clip changes are written in batches, and a changed
 * thumbnail is queued for upload beside them. A save takes the reader's current rows first,
 * commits, and only then moves the reader's last update forward, so a failed commit leaves it
 * where it was. Queue, upload slots and flags sit in a shared State, which running coroutines keep
 * alive after the KestraneDb is gone.
 */
#include "features/transfer/kestrane_db.h"

#include "async/tasks.h"
#include "async/uncaught_error.h"
#include "features/authentication/auth_facade.h"
#include "features/silverstack/time_stamp.h"
#include "firebase/firestore/document_id.h"
#include "firebase/storage/firebase_storage.h"
#include "repositories/batch_writer.h"
#include "repositories/document_store.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/text_form.h"
#include "utils/tokens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <deque>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;

// Applied to the clips and jobs streams, whose snapshots can come in quick bursts. The project
// document's stream goes without it.
constexpr async::Duration kAuditWindow = 5s;
// Limits the uploads that go through the queue; a direct call of _uploadThumbnail takes no slot.
constexpr int kUploadSlots = 4;

logging::Logger &kestraneDbLog()
{
    return utils::logger(utils::kIKestraneDbLogger);
}

// Builds the complete map of the snapshot, keyed by document id, and not just what changed since
// the last one.
CloudDocuments documentsOf(const firebase::QuerySnapshot &snapshot)
{
    CloudDocuments documents;
    for (const firebase::DocumentSnapshot &document : snapshot.documents)
        documents.insert(document.id(), document.data());
    return documents;
}

// The newest "updatedAt" of the rows, in seconds since 2001; none when no row has a usable one.
std::optional<double> newestUpdate(const silverstack::ClipDocuments &rows)
{
    std::optional<double> newest;
    for (const silverstack::ClipDocument &row : rows) {
        const QString text = row.value(QStringLiteral("updatedAt")).toString();
        if (text.isEmpty())
            continue;
        double seconds = 0;
        try {
            // A text that cannot be parsed costs only its own row: it is logged and skipped, so
            // one bad row does not keep the others from moving the last update.
            seconds = silverstack::getMacOsTimestampFromIsoString(text);
        } catch (const std::exception &) {
            kestraneDbLog().warning(QStringLiteral("Unreadable update time of ")
                + row.value(QStringLiteral("name")).toString() + QStringLiteral(": ") + text);
            continue;
        }
        if (!newest || seconds > *newest)
            newest = seconds;
    }
    return newest;
}

} // namespace

bool isWritableClipName(const QString &name)
{
    // A clip name is also an object name of its thumbnail: no control characters either.
    if (!firebase::isDocumentId(name))
        return false;
    // Refuses names with characters of the control category, such as a tab or a line break, even
    // where the document id check lets them pass.
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

ThumbnailUploader ThumbnailUploader::of(authentication::IAuthFacade &auth, QString userId)
{
    // Keeps the address of the facade, which must outlive the uploader. The token is asked for at
    // each call and not stored, while the user id stays the one given here.
    return { std::move(userId), [auth = &auth]() { return auth->token(); } };
}

struct KestraneDb::State : std::enable_shared_from_this<KestraneDb::State> {
    explicit State(firebase::Firestore store)
        : db(std::move(store))
    {
    }

    http::HttpClient http;
    QString projectId;
    std::shared_ptr<silverstack::SilverstackProjectDb> projectDb;
    QString thumbnailsFolder;
    ThumbnailUploader uploader;
    firebase::Firestore db;
    firebase::FirebaseStorage *storage = nullptr;
    async::Clock *clock = nullptr;

    // Lets one clip save run at a time; a guard in saveClipsInfo resets it.
    bool clipSaveRunning = false;
    // Kept in memory only, so a new KestraneDb uploads a thumbnail again when it is next queued.
    QHash<QString, QDateTime> uploaded; // thumbnail path -> change time when uploaded
    std::deque<std::pair<QString, QString>> queuedUploads; // clip name, path
    int runningUploads = 0;

    QString projectPath() const { return QStringLiteral("projects/") + projectId; }
    firebase::DocumentReference clipDocument(const QString &name) const
    {
        return db.document(projectPath() + QStringLiteral("/clips/") + name);
    }

    void queueUpload(QString clipName, QString path)
    {
        queuedUploads.emplace_back(std::move(clipName), std::move(path));
        startUploads();
    }

    void startUploads()
    {
        // Called when an upload is queued and when one ends, so a free slot is refilled without a
        // timer.
        while (runningUploads < kUploadSlots && !queuedUploads.empty()) {
            auto [name, path] = std::move(queuedUploads.front());
            queuedUploads.pop_front();
            // Counted before the start, because the coroutine runs at once up to its first wait. A
            // missing file ends it right there, and it then lowers the count and calls this method
            // again.
            ++runningUploads;
            // The task object is dropped, but the coroutine goes on and holds State through its
            // shared pointer.
            static_cast<void>(runUpload(shared_from_this(), std::move(name), std::move(path)));
        }
    }

    static QCoro::Task<void> runUpload(std::shared_ptr<State> s, QString name, QString path)
    {
        try {
            co_await upload(s, std::move(name), std::move(path));
        } catch (...) {
            // The failure ends here and is not passed on. Otherwise the count below would not be
            // lowered and the slot would be lost for good.
            async::reportUncaughtError(std::current_exception());
        }
        --s->runningUploads;
        s->startUploads();
    }

    static QCoro::Task<void> upload(std::shared_ptr<State> s, QString clipName, QString path)
    {
        const QFileInfo file(path);
        if (!file.exists()) {
            kestraneDbLog().info(path + QStringLiteral(" not existing. Aborting upload."));
            co_return;
        }
        // Taken before the content is read. If the file is rewritten during the upload, its new
        // change time differs from the one recorded, and the next request uploads it again.
        const QDateTime changed = file.lastModified();
        // A path not uploaded yet yields a null QDateTime, which no existing file's change time
        // equals.
        if (s->uploaded.value(path) == changed) {
            kestraneDbLog().info(path + QStringLiteral(" already uploaded"));
            co_return;
        }
        // Checked here as well as in saveClipsInfo, because _uploadThumbnail comes here directly
        // and the name becomes part of the object name.
        if (!isWritableClipName(clipName)) {
            kestraneDbLog().warning(QStringLiteral("Refusing the thumbnail of a clip whose name cannot be "
                                         "stored: ")
                + clipName);
            co_return;
        }
        // Checked after the cases that need no upload, so a missing or unchanged file ends quietly
        // even without a signed-in user.
        if (s->uploader.userId.isEmpty())
            throw firebase::StorageException(QStringLiteral("unauthenticated"),
                QStringLiteral("No signed-in user to upload ") + path);
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                (QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + input.errorString())
                    .toStdString());
        const QByteArray bytes = input.readAll();
        input.close();
        // For clip A001 of user u1 in project p1 this gives u1/p1/thumbnails/, then a token asked
        // for anew on each upload, then /A001.jpg.
        const QString objectName = s->uploader.userId + QLatin1Char('/') + s->projectId
            + QStringLiteral("/thumbnails/") + utils::Utils::tokenHex() + QLatin1Char('/')
            + clipName + QStringLiteral(".jpg");
        auto asking = s->uploader.idToken();
        const QString token = co_await std::move(asking);
        firebase::FirebaseStorage &storage
            = s->storage ? *s->storage : firebase::FirebaseStorage::instance();
        http::HttpRequest request = storage.uploadRequest(
            objectName, bytes, token, QStringLiteral("application/octet-stream"));
        auto sending = s->http.send(std::move(request));
        const http::HttpResponse response = co_await std::move(sending);
        // The message carries at most the first 200 bytes of the answer, which keeps a long error
        // page out of the log.
        if (response.status != 200)
            throw firebase::StorageException(QStringLiteral("unknown"),
                QStringLiteral("The upload of %1 was answered with %2: %3")
                    .arg(path)
                    .arg(response.status)
                    .arg(QString::fromUtf8(response.body.left(200))),
                response.status);
        kestraneDbLog().info(QStringLiteral("Successfully uploaded ") + path);
        // Recorded only after a successful answer, so a failed upload is tried again the next time
        // the thumbnail is queued.
        s->uploaded.insert(path, changed);
    }
};

KestraneDb::KestraneDb(http::HttpClient http, QString projectId,
    std::shared_ptr<silverstack::SilverstackProjectDb> projectDb, QString thumbnailsFolder,
    ThumbnailUploader uploader, KestraneDbOptions options)
    : d(std::make_shared<State>(options.db ? *options.db : repositories::defaultFirestore()))
{
    d->http = std::move(http);
    d->projectId = std::move(projectId);
    d->projectDb = std::move(projectDb);
    d->thumbnailsFolder = std::move(thumbnailsFolder);
    d->uploader = std::move(uploader);
    d->storage = options.storage;
    d->clock = options.clock;
}

// Does not stop uploads: a running one holds State and, when it ends, starts the next queued one.
KestraneDb::~KestraneDb() = default;

async::Stream<CloudDocuments> KestraneDb::clips()
{
    return repositories::queryStream(d->db.collection(d->projectPath() + QStringLiteral("/clips")))
        .map(&documentsOf)
        .audit(kAuditWindow, d->clock);
}

async::Stream<CloudDocuments> KestraneDb::jobs()
{
    // The limit is read once, when the stream is made; a later change of it needs a new call. Jobs
    // created exactly at the limit are left out.
    const firebase::Timestamp limit
        = firebase::Timestamp::fromDateTime(d->projectDb->jobLimit().toQDateTime());
    const auto query = d->db.collection(d->projectPath() + QStringLiteral("/jobs"))
                           .where(QStringLiteral("creationdate"),
                               firebase::Query::Operator::GreaterThan, QVariant::fromValue(limit));
    return repositories::queryStream(query).map(&documentsOf).audit(kAuditWindow, d->clock);
}

async::Stream<QVariantMap> KestraneDb::projectInfo()
{
    return repositories::documentStream(d->db.document(d->projectPath()))
        .map([](const firebase::DocumentSnapshot &snapshot) {
            // A missing document becomes an exception, so that a listener does not take it for a
            // project with no fields.
            if (!snapshot.exists())
                throw std::runtime_error(
                    (QStringLiteral("The project document ") + snapshot.path()
                        + QStringLiteral(" does not exist"))
                        .toStdString());
            return snapshot.data();
        });
}

QCoro::Task<void> KestraneDb::saveProjectInfo(QVariantMap fields)
{
    // Merging leaves fields of the document that are not in the map untouched.
    co_await d->db.document(d->projectPath()).set(fields, firebase::SetOption::Merge);
}

QCoro::Task<void> KestraneDb::saveClipsInfo(CloudDocuments changes)
{
    std::shared_ptr<State> s = d;
    // The rows these changes were worked out from: the reader's value at this moment.
    const silverstack::ClipDocuments read = s->projectDb->currentClips().value_or(
        silverstack::ClipDocuments {});
    // Worked out before any wait. The reader may take in newer rows while the batch is being
    // written, and those must not be passed over by the last update.
    const std::optional<double> newest = newestUpdate(read);
    if (changes.isEmpty()) {
        // The last update only moves forward, and does so even without changes, so that rows found
        // to be the same are not taken as new again.
        if (newest && *newest > s->projectDb->lastUpdate())
            s->projectDb->setLastUpdate(*newest);
        co_return;
    }
    // A second save during a running one writes nothing and leaves the last update alone, so its
    // rows still count as newer.
    if (s->clipSaveRunning) {
        kestraneDbLog().info(QStringLiteral("Clips save already running."));
        co_return;
    }
    s->clipSaveRunning = true;
    // Resets the flag on every way out, also when the commit throws. The raw pointer is valid
    // because the guard is destroyed before the shared pointer declared above it.
    const auto ended = qScopeGuard([state = s.get()] { state->clipSaveRunning = false; });

    repositories::BatchWriter writer(s->db, [](int count) {
        kestraneDbLog().info(QStringLiteral("Clips batch with %1 entries committed").arg(count));
    });
    int refused = 0;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const QString &name = it.key();
        if (!isWritableClipName(name)) {
            kestraneDbLog().warning(
                QStringLiteral("Refusing a clip whose name cannot be a document id: ") + name);
            ++refused;
            continue;
        }
        kestraneDbLog().info(QStringLiteral("Saving changes: ") + name + QLatin1Char(' ')
            + utils::textOf(it.value()));
        // This field in the changes is the sign of a new picture. The file is found by the uid of
        // the reader's row, not by the clip's name: uid 42 gives 42.jpg in the thumbnails folder.
        // The save does not wait for the upload, and a failed upload does not fail the save.
        if (it.value().contains(QStringLiteral("thumbnailversion"))) {
            const QString uid = read.value(name).value(QStringLiteral("uid")).toString();
            s->queueUpload(name, QDir(s->thumbnailsFolder).filePath(uid + QStringLiteral(".jpg")));
        }
        writer.merge(s->clipDocument(name), it.value());
    }
    const int lastCount = writer.count();
    co_await writer.finish();
    // Reached only when all batches are committed; an exception from finish() skips it and the
    // rows stay newer than the last update. The stored value is read again, since it may have
    // moved during the wait.
    if (newest && *newest > s->projectDb->lastUpdate())
        s->projectDb->setLastUpdate(*newest);
    kestraneDbLog().info(QStringLiteral("Last update at ")
        + silverstack::getIsoStringFroMacOsTimestamp(s->projectDb->lastUpdate()));
    kestraneDbLog().info(QStringLiteral("Batch with %1 entries committed").arg(lastCount));
    if (refused > 0)
        kestraneDbLog().warning(QStringLiteral("%1 clips with names that cannot be stored were left out")
                          .arg(refused));
    kestraneDbLog().info(QStringLiteral("Save finished"));
}

QCoro::Task<void> KestraneDb::deleteClips(QStringList names)
{
    std::shared_ptr<State> s = d;
    repositories::BatchWriter writer(s->db, [](int count) {
        kestraneDbLog().info(QStringLiteral("Batch with %1 entries committed").arg(count));
    });
    for (const QString &name : std::as_const(names)) {
        // A name that could not be a document id is logged and skipped, and the remaining names
        // are still deleted.
        if (!isWritableClipName(name)) {
            kestraneDbLog().warning(QStringLiteral("Refusing to delete a clip whose name cannot be a "
                                         "document id: ")
                + name);
            continue;
        }
        kestraneDbLog().info(QStringLiteral("Deleting clip ") + name);
        writer.remove(s->clipDocument(name));
    }
    co_await writer.finish();
}

QCoro::Task<void> KestraneDb::_uploadThumbnail(QString clipName, QString path)
{
    // Goes past the queue: the caller waits for the upload and receives its exception, and
    // pendingUploads() does not count it.
    co_await State::upload(d, std::move(clipName), std::move(path));
}

int KestraneDb::pendingUploads() const
{
    return d->runningUploads + static_cast<int>(d->queuedUploads.size());
}

} // namespace kestrane::transfer
