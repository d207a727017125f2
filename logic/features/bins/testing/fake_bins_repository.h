/*
 * Serves a bin, its clips and signed addresses from memory. The streams come from public
 * controllers, so nothing arrives until the test adds it. Lookups and changes are logged before
 * they can wait or fail, which leaves failed attempts visible to the test. Gates and failures of
 * lookups are chosen per storage address, while one flag makes both kinds of change fail.
 */
#pragma once
// A bins repository for tests of the bin's state holder and pages: the bin and its clips come
// from controllers the test feeds; signed addresses answer at once or wait at a gate of their
// own; changes are recorded.

#include "features/navigation/testing/gate.h"
#include "repositories/bins_repository.h"

#include <QHash>
#include <QStringList>

#include <exception>
#include <memory>
#include <stdexcept>

namespace kestrane::test_support
{

class FakeBinsRepository : public repositories::IBinsRepository
{
public:
    async::StreamController<QList<bins::Bin>> binLists;
    async::StreamController<bins::Bin> bin;
    async::StreamController<QList<bins::MovieClip>> clips;

    async::Stream<QList<bins::Bin>> getBinsOfProject(const QString &, const QString &) override
    {
        return binLists.stream();
    }
    async::Stream<bins::Bin> getBin(const QString &projectId, const QString &binId) override
    {
        asked.append(QStringLiteral("getBin %1 %2").arg(projectId, binId));
        return bin.stream();
    }
    async::Stream<QList<bins::MovieClip>> getClipsOfBin(
        const QString &projectId, const QString &binId) override
    {
        asked.append(QStringLiteral("getClipsOfBin %1 %2").arg(projectId, binId));
        return clips.stream();
    }

    // The answer for a storage address.
    static QString signedFor(const QString &storageAddress)
    {
        return QStringLiteral("https://signed.test/") + storageAddress;
    }
    // The lookups of this address wait until the test opens its gate.
    test_support::Gate &hold(const QString &storageAddress)
    {
        // The index operator creates a null entry for a new address, which is then given its gate.
        // Asking again returns the same gate, so all holders of one address share it. As the gate
        // sits behind a pointer, references handed out stay valid when further addresses are
        // added.
        auto &gate = m_gates[storageAddress];
        if (!gate)
            gate = std::make_unique<test_support::Gate>();
        return *gate;
    }
    QCoro::Task<QString> getSignedUrl(QString storageAddress) override
    {
        signedUrlRequests.append(storageAddress);
        // Looked up with find, so that an address nobody holds gets no entry and is answered
        // without waiting. The failure list is read after the gate, which lets a test decide the
        // outcome while the lookup waits.
        if (auto it = m_gates.find(storageAddress); it != m_gates.end() && it->second)
            co_await it->second->pass();
        if (failingAddresses.contains(storageAddress))
            throw std::runtime_error("object-not-found");
        co_return signedFor(storageAddress);
    }
    QCoro::Task<void> updateClipMetadata(QString projectId, QString binId, QString clipId,
        QString name, QString description) override
    {
        changes.append(QStringLiteral("update %1 %2 %3 %4 %5")
                           .arg(projectId, binId, clipId, name, description));
        if (failChanges)
            throw std::runtime_error("not-found");
        co_return;
    }
    QCoro::Task<void> deleteClips(
        QString projectId, QString binId, QList<bins::MovieClip> removed) override
    {
        QStringList ids;
        for (const bins::MovieClip &clip : removed)
            ids.append(clip.id);
        // Deleting c0 and c2 from bin b1 of p1 is logged as one line, "delete p1 b1 c0,c2", in the
        // order of the given list.
        changes.append(
            QStringLiteral("delete %1 %2 %3").arg(projectId, binId, ids.join(QLatin1Char(','))));
        if (failChanges)
            throw std::runtime_error("permission-denied");
        co_return;
    }

    QStringList asked;
    QStringList signedUrlRequests;
    // Storage addresses, not signed ones; they are compared whole and case-sensitively.
    QStringList failingAddresses;
    QStringList changes;
    bool failChanges = false;

private:
    std::map<QString, std::unique_ptr<test_support::Gate>> m_gates;
};

// Runs the task to its end; whether it ended with an exception.
template <typename T> bool failureOf(QCoro::Task<T> task)
{
    // The task is a parameter rather than a capture: parameters are moved into the coroutine's
    // frame, whereas captures stay in the lambda object.
    auto capture = [](QCoro::Task<T> t) -> QCoro::Task<bool> {
        try {
            co_await std::move(t);
        } catch (...) {
            co_return true;
        }
        co_return false;
    };
    // This runs an event loop until the task ends, so a task held at a gate needs something in
    // that loop to open it.
    return QCoro::waitFor(capture(std::move(task)));
}

// A bin and clips for tests.
inline bins::Bin sampleBin(QString name = QStringLiteral("Selects"))
{
    bins::Bin bin;
    bin.id = QStringLiteral("b1");
    bin.name = std::move(name);
    bin.createdBy = QStringLiteral("u1");
    bin.readers = { QStringLiteral("u1") };
    return bin;
}

// Belongs to the bin made by sampleBin. The id goes into the video's address, so clips with
// different ids can be held or failed separately.
inline bins::MovieClip sampleClip(const QString &id, const QString &name)
{
    bins::MovieClip clip;
    clip.id = id;
    clip.binId = QStringLiteral("b1");
    clip.name = name;
    clip.clipUrl = QStringLiteral("gs://bucket/") + id + QStringLiteral(".mp4");
    clip.thumbnailUrl = QStringLiteral("https://thumbs.test/") + id + QStringLiteral(".jpg");
    clip.playbackFrameRate = 25;
    return clip;
}

} // namespace kestrane::test_support
