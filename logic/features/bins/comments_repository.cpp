/*
 * Reads and writes the comment documents of a project in Firestore, with one helper building the
 * collection path for queries and writes alike. Reading turns a live query into a stream of
 * decoded lists. The writes are coroutines that take their arguments by value and wait for the
 * store; updating and deleting first insist on an id, because they address a single document.
 */
#include "features/bins/comments_repository.h"

#include "repositories/document_store.h"
#include "utils/snapshot_parsing.h"

#include <stdexcept>

namespace kestrane::bins
{
namespace
{

QString commentsPath(const QString &projectId)
{
    return QStringLiteral("projects/") + projectId + QStringLiteral("/comments");
}

QString requireId(const Comment &comment)
{
    // An empty id is refused like an absent one, since the path would end in "/comments/" and name
    // no document. The callers are coroutines, so the exception reaches whoever awaits their task.
    if (!comment.id || comment.id->isEmpty())
        throw std::invalid_argument("The comment has not been stored yet");
    return *comment.id;
}

} // namespace

CommentsRepository::CommentsRepository()
    : CommentsRepository(repositories::defaultFirestore())
{
}

CommentsRepository::CommentsRepository(firebase::Firestore db)
    : m_db(std::move(db))
{
}

async::Stream<QList<Comment>> CommentsRepository::getComments(
    const MovieClip &clip, const QString &projectId)
{
    // Two equality filters with an order on a third field need a composite index in Firestore, so
    // changing these fields means changing the index too.
    const auto query
        = m_db.collection(commentsPath(projectId))
              .where(QStringLiteral("clipId"), firebase::Query::Operator::Equal, clip.id)
              .where(QStringLiteral("binId"), firebase::Query::Operator::Equal, clip.binId)
              .orderBy(QStringLiteral("createdAt"));
    return repositories::queryStream(query).map([](const firebase::QuerySnapshot &snapshot) {
        QList<Comment> list;
        list.reserve(snapshot.documents.size());
        for (const firebase::DocumentSnapshot &document : snapshot.documents)
            list.append(
                Comment::fromJson(utils::SnapshotParsing::withId(document.data(), document.id())));
        return list;
    });
}

QCoro::Task<void> CommentsRepository::addComment(Comment comment, QString projectId)
{
    auto add = m_db.collection(commentsPath(projectId)).add(comment.toJson());
    co_await std::move(add);
}

QCoro::Task<void> CommentsRepository::updateComment(Comment comment, QString projectId)
{
    const QString id = requireId(comment);
    auto update
        = m_db.document(commentsPath(projectId) + QLatin1Char('/') + id).update(comment.toJson());
    co_await std::move(update);
}

QCoro::Task<void> CommentsRepository::deleteComment(Comment comment, QString projectId)
{
    const QString id = requireId(comment);
    auto removal = m_db.document(commentsPath(projectId) + QLatin1Char('/') + id).remove();
    co_await std::move(removal);
}

} // namespace kestrane::bins
