/*
 * Keeps a project's viewing totals current without rereading its whole history. The update loads
 * the stored summary, asks for the records beyond its two marks, folds them in and stores the
 * result; without a usable summary it folds all records into an empty one. The marks and the
 * totals must move together, because the queries return strictly later records and rely on
 * everything up to the marks being counted already.
 */
#include "features/statistics/statistics_repository.h"

#include "logging/logger.h"
#include "repositories/document_store.h"
#include "utils/loggers.h"
#include "utils/record_reader.h"

#include <QSet>

namespace kestrane::statistics
{
namespace
{

logging::Logger &statisticsRepositoryLog()
{
    return utils::logger(utils::kProjectStatisticsPageLogger);
}

QString viewsPath(const QString &projectId)
{
    return QStringLiteral("projects/") + projectId + QStringLiteral("/clipViews");
}

QString cachePath(const QString &projectId)
{
    return QStringLiteral("projects/") + projectId + QStringLiteral("/clipViewsCache/cache");
}

// One unreadable record costs only itself: it is logged by its id and left out, so the result can
// be shorter than the input. Other exceptions pass through.
QList<ClipView> readViews(const QList<ViewDocument> &documents)
{
    QList<ClipView> views;
    views.reserve(documents.size());
    for (const ViewDocument &d : documents) {
        try {
            views.append(ClipView::fromJson(d.data));
        } catch (const utils::RecordReadError &e) {
            statisticsRepositoryLog().warning(QStringLiteral("Skipping the viewing record ") + d.id
                + QStringLiteral(": ") + e.message());
        }
    }
    return views;
}

} // namespace

StatisticsRepository::StatisticsRepository()
    : StatisticsRepository(repositories::defaultFirestore())
{
}

StatisticsRepository::StatisticsRepository(firebase::Firestore db)
    : m_db(std::move(db))
{
}

QCoro::Task<std::optional<QVariantMap>> StatisticsRepository::readCache(QString projectId)
{
    QCoro::Task<firebase::DocumentSnapshot> reading = m_db.document(cachePath(projectId)).get();
    const firebase::DocumentSnapshot snapshot = co_await std::move(reading);
    // A missing document gives no value, while an existing document without fields gives an empty
    // map; updateCache treats the two differently.
    if (!snapshot.exists())
        co_return std::nullopt;
    co_return snapshot.data();
}

QCoro::Task<QList<ViewDocument>> StatisticsRepository::read(firebase::Query query)
{
    QCoro::Task<firebase::QuerySnapshot> reading = query.get();
    const firebase::QuerySnapshot snapshot = co_await std::move(reading);
    QList<ViewDocument> documents;
    for (const firebase::DocumentSnapshot &d : snapshot.documents)
        documents.append({ d.id(), d.data() });
    co_return documents;
}

// Not a coroutine itself: the query is complete before the task is returned and is handed to read
// by value, so nothing here has to outlive the call.
QCoro::Task<QList<ViewDocument>> StatisticsRepository::allViews(QString projectId)
{
    return read(m_db.collection(viewsPath(projectId)));
}

// The comparison is strict, so the record whose write time became the mark is not counted again.
// Records without a write time never match and need viewsStartedAfter.
QCoro::Task<QList<ViewDocument>> StatisticsRepository::viewsLoggedAfter(
    QString projectId, firebase::Timestamp mark)
{
    return read(m_db.collection(viewsPath(projectId))
                    .where(QStringLiteral("loggedAt"), firebase::Query::Operator::GreaterThan,
                        QVariant::fromValue(mark)));
}

QCoro::Task<QList<ViewDocument>> StatisticsRepository::viewsStartedAfter(
    QString projectId, firebase::Timestamp mark)
{
    return read(m_db.collection(viewsPath(projectId))
                    .where(QStringLiteral("startedAt"), firebase::Query::Operator::GreaterThan,
                        QVariant::fromValue(mark)));
}

QCoro::Task<void> StatisticsRepository::writeCache(QString projectId, QVariantMap document)
{
    QCoro::Task<void> writing = m_db.document(cachePath(projectId)).set(document);
    co_await std::move(writing);
}

// The repository is held by reference across the suspensions and must outlive the task. A failed
// read throws before anything is written, so the stored summary keeps its totals and marks.
QCoro::Task<ViewsCache> updateCache(IStatisticsRepository &repository, QString projectId)
{
    QCoro::Task<std::optional<QVariantMap>> reading = repository.readCache(projectId);
    const std::optional<QVariantMap> document = co_await std::move(reading);
    std::optional<ViewsCache> cached;
    if (document) {
        try {
            cached = ViewsCache::fromDocument(*document);
        } catch (const utils::RecordReadError &e) {
            // An unreadable summary is not fatal: cached stays empty and everything is counted
            // anew, as it is for an outdated version.
            statisticsRepositoryLog().warning(QStringLiteral("Rebuilding the viewing statistics: ") + e.message());
        }
    }
    ViewsCache cache;
    QList<ViewDocument> documents;
    if (cached && cached->loggedAtMark) {
        cache = *cached;
        // The records written since, and those of writers that set no write time, found by
        // their start: both reads go out together.
        QCoro::Task<QList<ViewDocument>> logged
            = repository.viewsLoggedAfter(projectId, *cache.loggedAtMark);
        QCoro::Task<QList<ViewDocument>> started
            = repository.viewsStartedAfter(projectId, cache.maxDate);
        documents = co_await std::move(logged);
        const QList<ViewDocument> byStart = co_await std::move(started);
        // A record can match both queries and must be added once. With a write mark of 100 and a
        // latest start of 90, one started at 95 and written at 101 comes twice; one started at 80
        // and written at 101 comes only by its write time.
        QSet<QString> seen;
        for (const ViewDocument &d : std::as_const(documents))
            seen.insert(d.id);
        for (const ViewDocument &d : byStart) {
            if (!seen.contains(d.id))
                documents.append(d);
        }
    } else {
        // The cache is still empty on this path, so reading every record counts none of them
        // twice.
        QCoro::Task<QList<ViewDocument>> all = repository.allViews(projectId);
        documents = co_await std::move(all);
    }
    DayKeys days;
    // Folding also advances both marks. If no record carried a write time, the default mark set
    // below still lets the next update take the incremental path.
    cache.fold(readViews(documents), days);
    // Every record read is counted: later ones carry a later write time.
    if (!cache.loggedAtMark)
        cache.loggedAtMark = firebase::Timestamp {};
    // The caller still gets the full totals. The stored summary keeps its old marks, so the next
    // update reads the same later records again.
    if (cache.documentBytes() > ViewsCache::kMaxDocumentBytes) {
        statisticsRepositoryLog().warning(QStringLiteral("The viewing statistics of ") + projectId
            + QStringLiteral(" are not kept: the summary would exceed the store's size limit"));
        co_return cache;
    }
    QCoro::Task<void> writing = repository.writeCache(projectId, cache.toDocument());
    co_await std::move(writing);
    co_return cache;
}

} // namespace kestrane::statistics
