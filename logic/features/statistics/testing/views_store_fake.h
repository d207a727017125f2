#pragma once
// The viewing records and the summary of projects in memory, queried as the store would: by the
// write time and by the start, strictly later than the mark. Reads fail when told to.

#include "features/statistics/statistics_repository.h"
#include "firebase/firestore/firestore_exception.h"

#include <QHash>

#include <optional>

namespace kestrane::test_support
{

class ViewsStoreFake : public statistics::IStatisticsRepository
{
public:
    QHash<QString, QList<statistics::ViewDocument>> views; // per project
    QHash<QString, QVariantMap> caches; // per project
    int writes = 0;
    int reads = 0; // records handed out
    // When set, reads fail with it.
    std::optional<firebase::FirestoreException::Code> failure;

    // A record of a view, written at `loggedAt` (none: by a writer that sets no write time).
    void add(const QString &projectId, const QString &userId, qint64 startedAtSeconds,
        std::optional<qint64> loggedAtSeconds, qint64 playedSeconds = 5)
    {
        QVariantMap data { { QStringLiteral("userId"), userId },
            { QStringLiteral("clipId"), QStringLiteral("A001C001") },
            { QStringLiteral("startedAt"),
                QVariant::fromValue(firebase::Timestamp { startedAtSeconds, 0 }) },
            { QStringLiteral("playedSeconds"), playedSeconds } };
        if (loggedAtSeconds)
            data.insert(QStringLiteral("loggedAt"),
                QVariant::fromValue(firebase::Timestamp { *loggedAtSeconds, 0 }));
        QList<statistics::ViewDocument> &list = views[projectId];
        list.append({ QStringLiteral("v%1").arg(list.size()), data });
    }

    QCoro::Task<std::optional<QVariantMap>> readCache(QString projectId) override
    {
        fail();
        if (!caches.contains(projectId))
            co_return std::nullopt;
        co_return caches.value(projectId);
    }
    QCoro::Task<QList<statistics::ViewDocument>> allViews(QString projectId) override
    {
        co_return select(projectId, {}, {});
    }
    QCoro::Task<QList<statistics::ViewDocument>> viewsLoggedAfter(
        QString projectId, firebase::Timestamp mark) override
    {
        co_return select(projectId, QStringLiteral("loggedAt"), mark);
    }
    QCoro::Task<QList<statistics::ViewDocument>> viewsStartedAfter(
        QString projectId, firebase::Timestamp mark) override
    {
        co_return select(projectId, QStringLiteral("startedAt"), mark);
    }
    QCoro::Task<void> writeCache(QString projectId, QVariantMap document) override
    {
        ++writes;
        caches.insert(projectId, document);
        co_return;
    }

private:
    void fail() const
    {
        if (failure)
            throw firebase::FirestoreException(*failure, QStringLiteral("refused by the fake"));
    }
    QList<statistics::ViewDocument> select(
        const QString &projectId, const QString &field, firebase::Timestamp mark)
    {
        fail();
        QList<statistics::ViewDocument> out;
        for (const statistics::ViewDocument &d : views.value(projectId)) {
            if (!field.isEmpty()) {
                const QVariant v = d.data.value(field);
                if (v.metaType() != QMetaType::fromType<firebase::Timestamp>()
                    || !(v.value<firebase::Timestamp>() > mark))
                    continue;
            }
            out.append(d);
        }
        reads += int(out.size());
        return out;
    }
};

} // namespace kestrane::test_support
