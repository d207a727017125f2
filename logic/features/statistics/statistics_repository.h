#pragma once
// The documents of the viewing statistics: the viewing records of a project and its summary
// document "projects/<id>/clipViewsCache/cache".

#include "features/statistics/views_cache.h"
#include "firebase/firestore/firestore.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrane::statistics
{

// A viewing record's document: its id and fields.
struct ViewDocument {
    QString id;
    QVariantMap data;
};

class IStatisticsRepository
{
public:
    virtual ~IStatisticsRepository() = default;
    // The summary's fields; none when it does not exist.
    virtual QCoro::Task<std::optional<QVariantMap>> readCache(QString projectId) = 0;
    // Every record (no order).
    virtual QCoro::Task<QList<ViewDocument>> allViews(QString projectId) = 0;
    // The records written after the mark ("loggedAt" later than it).
    virtual QCoro::Task<QList<ViewDocument>> viewsLoggedAfter(
        QString projectId, firebase::Timestamp mark)
        = 0;
    // The records whose view started after the mark ("startedAt" later than it).
    virtual QCoro::Task<QList<ViewDocument>> viewsStartedAfter(
        QString projectId, firebase::Timestamp mark)
        = 0;
    // Replaces the summary (not merged).
    virtual QCoro::Task<void> writeCache(QString projectId, QVariantMap document) = 0;
};

class StatisticsRepository : public IStatisticsRepository
{
public:
    StatisticsRepository(); // the application's document store
    explicit StatisticsRepository(firebase::Firestore db);

    QCoro::Task<std::optional<QVariantMap>> readCache(QString projectId) override;
    QCoro::Task<QList<ViewDocument>> allViews(QString projectId) override;
    QCoro::Task<QList<ViewDocument>> viewsLoggedAfter(
        QString projectId, firebase::Timestamp mark) override;
    QCoro::Task<QList<ViewDocument>> viewsStartedAfter(
        QString projectId, firebase::Timestamp mark) override;
    QCoro::Task<void> writeCache(QString projectId, QVariantMap document) override;

private:
    QCoro::Task<QList<ViewDocument>> read(firebase::Query query);

    firebase::Firestore m_db;
};

// Reads the summary and the records that came since, folds them in and writes the summary back
// (when it stays below the store's size limit; logged otherwise). Failures of the store reach the
// caller as they come (firebase::RemoteError).
QCoro::Task<ViewsCache> updateCache(IStatisticsRepository &repository, QString projectId);

} // namespace kestrane::statistics
