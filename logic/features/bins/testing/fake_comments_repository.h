/*
 * Replaces the stored comments with a controller and a log. The three writes share one recording
 * coroutine, which notes the call and its comment and then succeeds or throws. The live list is
 * not altered by a write: a test that expects the new list must feed it itself.
 */
#pragma once
// A comments repository for tests: the live list comes from a controller the test feeds; the
// stored changes are recorded and can be made to fail.

#include "features/bins/comments_repository.h"

#include <QList>
#include <QStringList>

#include <stdexcept>

namespace kestrane::test_support
{

class FakeCommentsRepository : public bins::ICommentsRepository
{
public:
    async::StreamController<QList<bins::Comment>> comments;

    async::Stream<QList<bins::Comment>> getComments(
        const bins::MovieClip &clip, const QString &projectId) override
    {
        // Ordered from the outside in, project, bin, clip: "p1 b1 a" for a sample comment's clip.
        asked.append(QStringLiteral("%1 %2 %3").arg(projectId, clip.binId, clip.id));
        return comments.stream();
    }
    QCoro::Task<void> addComment(bins::Comment comment, QString) override
    {
        return record(QStringLiteral("add"), std::move(comment));
    }
    QCoro::Task<void> updateComment(bins::Comment comment, QString) override
    {
        return record(QStringLiteral("update"), std::move(comment));
    }
    QCoro::Task<void> deleteComment(bins::Comment comment, QString) override
    {
        return record(QStringLiteral("delete"), std::move(comment));
    }

    QStringList asked;
    QStringList calls; // "add", "update", "delete"
    QList<bins::Comment> written;
    bool fail = false;

private:
    QCoro::Task<void> record(QString call, bins::Comment comment)
    {
        // Both lists grow together and before the failure check, so calls[i] and written[i]
        // describe the same write, failed ones included. Keep them paired, as readers join them by
        // index.
        calls.append(call);
        written.append(std::move(comment));
        if (fail)
            throw std::runtime_error("unavailable");
        co_return;
    }
};

// The samples share one clip, bin and creation time, so their order in a list is just the order
// the test gives.
inline bins::Comment sampleComment(const QString &id, const QString &userId, const QString &text)
{
    bins::Comment comment;
    comment.id = id;
    comment.clipId = QStringLiteral("a");
    comment.binId = QStringLiteral("b1");
    comment.userId = userId;
    comment.firstName = QStringLiteral("Ann");
    comment.lastName = QStringLiteral("Lee");
    comment.email = userId + QStringLiteral("@example.com");
    comment.createdAt = utils::DateTime::local(2024, 5, 1, 10);
    comment.updatedAt = comment.createdAt;
    comment.text = text;
    return comment;
}

} // namespace kestrane::test_support
