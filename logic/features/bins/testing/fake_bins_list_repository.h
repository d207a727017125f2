/*
 * Gives the bins list's tests one stream controller per pair of project and user. The test's feed
 * and the tested code's request look up the same controller, so what the test adds there reaches
 * the code's stream. The other methods of the interface return empty results.
 */
#pragma once
// Bins of projects in memory for the bins list's tests: one live list per (project, user), fed by
// the test.

#include "repositories/bins_repository.h"
#include "repositories/testing/stream_controllers.h"

#include <stdexcept>
#include <utility>

namespace kestrane::test_support
{

class FakeBinsListRepository : public repositories::IBinsRepository
{
public:
    using Key = std::pair<QString, QString>; // project id, user id

    async::StreamController<QList<bins::Bin>> &feed(const QString &projectId, const QString &userId)
    {
        // Both ids form the key, so ("p1", "u1") and ("p1", "u2") are separate lists and an event
        // for one does not show in the other.
        return m_feeds[{ projectId, userId }];
    }
    bool listened(const QString &projectId, const QString &userId)
    {
        return feed(projectId, userId).hasListener();
    }
    int listenerCount() const { return m_feeds.listened(); }
    // Repeated requests are kept as well, so a test can count how often a list was asked for.
    QList<Key> requests;

    async::Stream<QList<bins::Bin>> getBinsOfProject(
        const QString &projectId, const QString &userId) override
    {
        requests.append({ projectId, userId });
        return feed(projectId, userId).stream();
    }
    async::Stream<bins::Bin> getBin(const QString &, const QString &) override { return {}; }
    async::Stream<QList<bins::MovieClip>> getClipsOfBin(const QString &, const QString &) override
    {
        return {};
    }
    QCoro::Task<QString> getSignedUrl(QString) override { co_return QString(); }
    QCoro::Task<void> updateClipMetadata(QString, QString, QString, QString, QString) override
    {
        co_return;
    }
    QCoro::Task<void> deleteClips(QString, QString, QList<bins::MovieClip>) override { co_return; }

private:
    StreamControllers<QList<bins::Bin>, Key> m_feeds;
};

// Sets the id, name, thumbnail and readers only; other fields keep their defaults, so a test that
// depends on one must set it.
inline bins::Bin sampleListBin(const char *id, const char *name, QStringList readers = {})
{
    bins::Bin bin;
    bin.id = QString::fromLatin1(id);
    bin.name = QString::fromLatin1(name);
    bin.thumbnailUrl = QStringLiteral("https://thumbs.example/") + bin.id;
    bin.readers = std::move(readers);
    return bin;
}

} // namespace kestrane::test_support
