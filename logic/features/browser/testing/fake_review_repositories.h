/*
 * Keeps each write in a public list, in call order, and hands out streams from controllers held by
 * clip id, which the test reaches through commentsOf and recordOf. Writes and streams are not
 * connected: after a comment write the test itself adds the new list if the page is to see it.
 * Failures and gates have to be set before the write they are meant for.
 */
#pragma once
// Repositories for the tests of the clip detail: they record the writes (viewing records,
// ratings, comments) and deliver the clip records and comment lists the test adds.

#include "features/projects/testing/fake_projects_repository.h"
#include "repositories/testing/empty_repositories.h"
#include "repositories/testing/fake_project_clips.h"
#include "repositories/testing/stream_controllers.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace kestrane::test_support
{

class FakeReviewDatabase : public EmptyDatabaseRepository
{
public:
    struct View {
        QString projectId;
        QVariantMap data;
    };
    // Holds the arguments as they were passed, with commentId left empty when the caller gave
    // none.
    struct CommentWrite {
        QString projectId, clipId;
        browser::Comment comment;
        std::optional<QString> commentId;
    };
    struct Deletion {
        QString projectId, clipId, commentId;
    };

    std::vector<View> views;
    std::vector<CommentWrite> commentWrites;
    std::vector<Deletion> deletions;
    // When set, comment writes fail with it.
    std::optional<std::runtime_error> failWrites;
    // When set, comment writes and deletions are noted at once and end as the gate opens.
    ProjectsGate *writeGate = nullptr;

    async::StreamController<QList<browser::Comment>> &commentsOf(const QString &clipId)
    {
        return m_comments[clipId];
    }

    QCoro::Task<firebase::DocumentReference> logClipView(
        QString projectId, QVariantMap view) override
    {
        views.push_back({ projectId, view });
        // The view is noted before this error, so tests can check it although the call fails. The
        // co_return after it is never reached, but it makes the function a coroutine: the error
        // travels in the task instead of being thrown straight at the caller.
        throw std::runtime_error("not stored in the fake");
        co_return firebase::DocumentReference();
    }
    // The project id plays no part, so equal clip ids in two projects share one stream.
    async::Stream<QList<browser::Comment>> comments(const QString &, const QString &clipId) override
    {
        return commentsOf(clipId).stream();
    }
    QCoro::Task<void> createOrEditComment(QString projectId, QString clipId,
        browser::Comment comment, std::optional<QString> commentId) override
    {
        // A failing write leaves no entry in commentWrites.
        if (failWrites)
            throw *failWrites;
        // Noted before the wait, so a test can see the write while its caller is still pending.
        commentWrites.push_back({ projectId, clipId, comment, commentId });
        if (writeGate)
            co_await writeGate->wait();
    }
    // failWrites has no effect here; only the gate does.
    QCoro::Task<void> deleteComment(QString projectId, QString clipId, QString commentId) override
    {
        deletions.push_back({ projectId, clipId, commentId });
        if (writeGate)
            co_await writeGate->wait();
    }

private:
    StreamControllers<QList<browser::Comment>> m_comments;
};

class FakeClipRecords : public RecordingClipMerges
{
public:
    QStringList followed;

    async::StreamController<std::optional<browser::ClipWithDetails>> &recordOf(
        const QString &clipId)
    {
        return m_records[clipId];
    }

    async::Stream<std::optional<browser::ClipWithDetails>> clip(
        const QString &, const QString &clipId) override
    {
        // Noted on each call, so following a clip twice lists it twice.
        followed.append(clipId);
        return recordOf(clipId).stream();
    }

private:
    StreamControllers<std::optional<browser::ClipWithDetails>> m_records;
};

} // namespace kestrane::test_support
