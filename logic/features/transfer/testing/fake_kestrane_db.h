/*
 * Lets a test play the cloud: it pushes documents or errors into the public controllers, the code
 * under test receives them through the interface's streams, and what that code writes lands in
 * lists the test reads afterwards. Writes are not fed back into the streams, so a test that needs
 * the echo must add it itself.
 */
#pragma once
// The cloud side of a synced project for the syncer's unit tests: streams from controllers and a
// record of the writes.

#include "async/stream.h"
#include "features/transfer/kestrane_db.h"

#include <QList>

namespace kestrane::test_support
{

class FakeKestraneDb : public transfer::IKestraneDb
{
public:
    async::Stream<transfer::CloudDocuments> clips() override { return cloudClips.stream(); }
    async::Stream<transfer::CloudDocuments> jobs() override { return cloudJobs.stream(); }
    async::Stream<QVariantMap> projectInfo() override { return project.stream(); }
    QCoro::Task<void> saveProjectInfo(QVariantMap fields) override
    {
        projectSaves.append(std::move(fields));
        co_return;
    }
    // Adds one entry per call, whatever the number of clips in it, and finishes without
    // suspending.
    QCoro::Task<void> saveClipsInfo(transfer::CloudDocuments changes) override
    {
        clipSaves.append(std::move(changes));
        co_return;
    }
    QCoro::Task<void> deleteClips(QStringList names) override
    {
        deletions.append(std::move(names));
        co_return;
    }

    async::StreamController<transfer::CloudDocuments> cloudClips;
    async::StreamController<transfer::CloudDocuments> cloudJobs;
    async::StreamController<QVariantMap> project;
    // Separate lists keep the order within each kind of write, but not between kinds.
    QList<QVariantMap> projectSaves;
    QList<transfer::CloudDocuments> clipSaves;
    QList<QStringList> deletions;
};

} // namespace kestrane::test_support
