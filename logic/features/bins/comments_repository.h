#pragma once
// Comments on the clips of bins: "projects/<id>/comments", tied to a bin clip by "clipId" and
// "binId".

#include "async/stream.h"
#include "features/bins/bin_comment.h"
#include "features/bins/movie_clip.h"
#include "firebase/firestore/firestore.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace kestrane::bins
{

class ICommentsRepository
{
public:
    virtual ~ICommentsRepository() = default;
    // Ordered by "createdAt"; one unreadable comment makes the update an error event.
    virtual async::Stream<QList<Comment>> getComments(
        const MovieClip &clip, const QString &projectId)
        = 0;
    virtual QCoro::Task<void> addComment(Comment comment, QString projectId) = 0;
    // Fails when the comment's document does not exist.
    virtual QCoro::Task<void> updateComment(Comment comment, QString projectId) = 0;
    virtual QCoro::Task<void> deleteComment(Comment comment, QString projectId) = 0;
};

class CommentsRepository : public ICommentsRepository
{
public:
    CommentsRepository();
    explicit CommentsRepository(firebase::Firestore db);

    async::Stream<QList<Comment>> getComments(
        const MovieClip &clip, const QString &projectId) override;
    QCoro::Task<void> addComment(Comment comment, QString projectId) override;
    QCoro::Task<void> updateComment(Comment comment, QString projectId) override;
    QCoro::Task<void> deleteComment(Comment comment, QString projectId) override;

private:
    firebase::Firestore m_db;
};

} // namespace kestrane::bins
