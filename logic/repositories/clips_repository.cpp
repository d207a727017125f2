/*
 * Serves clip lists and single clips as live streams, and merges or deletes clip documents. A clip
 * has a document in each of two collections of its project, clips_basic for the browser list and
 * clips for the details, so a deletion removes both. Only the list stream is throttled, shared and
 * kept in m_cache; the detail streams are built anew on each call. Writes do not touch the cached
 * lists: a change comes back through the live query.
 */
#include "repositories/clips_repository.h"

#include "logging/logger.h"
#include "repositories/document_store.h"
#include "utils/loggers.h"
#include "utils/snapshot_parsing.h"

#include <QDebug>

#include <memory>
#include <vector>

namespace kestrane::repositories
{
namespace
{

using browser::ClipBasic;
using browser::ClipWithDetails;

logging::Logger &clipsRepositoryLog()
{
    return utils::logger(utils::kClipsRepositoryLogger);
}

QString projectPath(const QString &projectId)
{
    return QStringLiteral("projects/") + projectId;
}

} // namespace

ClipsRepository::ClipsRepository()
    : ClipsRepository(defaultFirestore())
{
}

ClipsRepository::ClipsRepository(firebase::Firestore db, async::Clock *clock)
    : m_db(std::move(db))
    , m_clock(clock)
{
}

QList<ClipBasic> ClipsRepository::parseClips(const firebase::QuerySnapshot &snapshot)
{
    // A list item knows itself by its name: it never reads the document id.
    QList<ClipBasic> list = utils::SnapshotParsing::parseSnapshots(
        snapshot, &ClipBasic::fromJson, utils::SnapshotParsing::IdKey::NotRead);
    // Fills only a missing or empty camera, from the first letter of the name: "B012" without a
    // camera gets "B". A clip without a name keeps what it has.
    for (ClipBasic &clip : list) {
        if ((!clip.camera || clip.camera->isEmpty()) && !clip.name.isEmpty())
            clip.camera = clip.name.left(1);
    }
    return list;
}

// The order of the stages matters: throttling comes before parsing, so only the snapshots it lets
// through are parsed, and sharing comes last, so the listeners of one key share one parsed list.
async::Stream<QList<ClipBasic>> ClipsRepository::clips(const projects::Project &project)
{
    // An empty id would give the path projects//clips_basic, which names no collection.
    if (project.id.isEmpty() || project.isPlaceholder())
        return async::Stream<QList<ClipBasic>>::empty();

    // The filter is part of the key, so that a change of the metadata permission (or a user with
    // other permissions) gets a list filtered for it, not the first caller's.
    const bool allClips = project.permissions.contains(users::Permission::metadata);
    // Project p1 gives "p1/all" with the metadata permission and "p1/video" without it.
    const QString key = project.id + (allClips ? QStringLiteral("/all") : QStringLiteral("/video"));
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd()) {
        clipsRepositoryLog().info(QStringLiteral("Using cached stream"));
        return *cached;
    }
    clipsRepositoryLog().info(QStringLiteral("Opening clips stream for project: ") + project.name
        + QStringLiteral(", date: null, scene: null, reel: null"));

    firebase::Query query
        = m_db.collection(projectPath(project.id) + QStringLiteral("/clips_basic"));
    // An equality filter also leaves out documents that lack the field, not just those where it is
    // false.
    if (!allClips)
        query = query.where(QStringLiteral("hasVideo"), firebase::Query::Operator::Equal, true);

    // One live query for all listeners; a listener that comes after all others left gets the
    // last list at once while the query opens again.
    auto stream = throttleWindows(queryStream(query), kThrottleWindow, m_clock)
                      .map(&ClipsRepository::parseClips)
                      .shareKeepLatest();
    m_cache.insert(key, stream);
    return stream;
}

async::Stream<QList<ClipWithDetails>> ClipsRepository::clipsWithDetails(const QString &projectId)
{
    return queryStream(m_db.collection(projectPath(projectId) + QStringLiteral("/clips")))
        .map([](const firebase::QuerySnapshot &snapshot) {
            return utils::SnapshotParsing::parseSnapshots(snapshot, &ClipWithDetails::fromJson);
        });
}

async::Stream<std::optional<ClipWithDetails>> ClipsRepository::clip(
    const QString &projectId, const QString &clipId)
{
    return documentStream(
        m_db.document(projectPath(projectId) + QStringLiteral("/clips/") + clipId))
        .map([](const firebase::DocumentSnapshot &snapshot) -> std::optional<ClipWithDetails> {
            // Declared outside the try block, so that the warning can show the fields that did not
            // parse.
            QString data = QStringLiteral("null");
            try {
                // Thrown inside the try block, so that a missing document takes the same way as an
                // unreadable one: a warning and an empty value.
                if (!snapshot.exists())
                    throw std::runtime_error("The clip document does not exist");
                const QVariantMap fields = snapshot.data();
                QDebug(&data).noquote() << fields;
                return ClipWithDetails::fromJson(fields);
            } catch (const std::exception &e) {
                clipsRepositoryLog().warning(QStringLiteral("Failed to parse clip: ") + data + QStringLiteral("\n")
                    + QString::fromStdString(e.what()));
                // Returned as an ordinary event, so listeners can show that there is no clip and
                // still get the next snapshot.
                return std::nullopt;
            }
        });
}

QCoro::Task<void> ClipsRepository::setClipData(QString projectId, QString clipId, QVariantMap data)
{
    // A merge leaves fields that are not in the map alone and creates the document when it is
    // missing. The clips_basic document is not written.
    auto write = m_db.document(projectPath(projectId) + QStringLiteral("/clips/") + clipId)
                     .set(data, firebase::SetOption::Merge);
    co_await std::move(write);
}

QCoro::Task<void> ClipsRepository::deleteClips(QString projectId, QList<ClipBasic> clips)
{
    // Full batches are committed at once and awaited at the end, so that the deletion goes on
    // while they travel and a failed one still reaches the caller.
    struct Pending {
        // The batch sits on the heap so that its address holds while its commit runs and the
        // vector moves its elements. It is declared before the task, so the task is destroyed
        // first.
        std::unique_ptr<firebase::WriteBatch> batch;
        std::optional<QCoro::Task<void>> commit;
    };
    std::vector<Pending> pending;
    auto batch = std::make_unique<firebase::WriteBatch>(m_db.batch());
    int deletions = 0;
    int clipsInBatch = 0;
    const QString base = projectPath(projectId);
    for (const ClipBasic &clip : clips) {
        // The clip's name serves as document id in both collections. Both removals go into one
        // batch, which is applied as a whole, so a clip never loses just one of its documents.
        batch->remove(m_db.document(base + QStringLiteral("/clips/") + clip.name));
        batch->remove(m_db.document(base + QStringLiteral("/clips_basic/") + clip.name));
        deletions += 2;
        ++clipsInBatch;
        // The count grows by two per clip, so the limit must be even for this equality to be met;
        // a limit of 500 would mean 250 clips per batch.
        if (deletions == kDeletionsPerBatch) {
            Pending p;
            p.batch = std::move(batch);
            p.commit.emplace(p.batch->commit());
            pending.push_back(std::move(p));
            clipsRepositoryLog().info(QString::number(clipsInBatch) + QStringLiteral(" clips deleted"));
            batch = std::make_unique<firebase::WriteBatch>(m_db.batch());
            deletions = 0;
            clipsInBatch = 0;
        }
    }
    std::exception_ptr failure;
    try {
        // Runs with an empty batch too, when the list is empty or its deletions fill the batches
        // exactly.
        auto last = batch->commit();
        co_await std::move(last);
        clipsRepositoryLog().info(QString::number(clipsInBatch) + QStringLiteral(" clips deleted"));
    } catch (...) {
        // Kept for later, because the batches sent before must still be awaited.
        failure = std::current_exception();
    }
    for (Pending &p : pending) {
        try {
            co_await std::move(*p.commit);
        } catch (...) {
            // The last batch's failure takes precedence, then the oldest among the full batches.
            // Batches that succeeded stay deleted.
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kestrane::repositories
