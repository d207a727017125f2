#pragma once
// The comments of one clip of a bin, followed live, oldest first; every viewer adds comments and
// each author changes or deletes their own. A list that arrives while a comment is being edited
// keeps the editing when that comment is still in it, else it ends the editing.

#include "async/clock.h"
#include "features/bins/comments_repository.h"
#include "features/bins/comments_state.h"
#include "features/users/user_info.h"
#include "state/subscribed_cubit.h"

#include <QCoroTask>

namespace kestrane::bins
{

class CommentsCubit : public state::SubscribedCubit<CommentsState>
{
    Q_OBJECT
public:
    // Starts in initial and subscribes at once. clock: the comments' times (the default clock
    // when null).
    CommentsCubit(MovieClip clip, ICommentsRepository &comments, QString projectId,
        users::UserInfo user, async::Clock *clock = nullptr);
    ~CommentsCubit() override;

    // In editing, stores the edited comment with this text; otherwise a new comment. The stored
    // change comes back through the live list.
    QCoro::Task<void> addOrEdit(QString text);
    void editComment(const Comment &comment);
    QCoro::Task<void> deleteComment(Comment comment);

    const MovieClip &clip() const { return m_clip; }
    const users::UserInfo &user() const { return m_user; }

private:
    void loadComments();
    void onComments(const QList<Comment> &comments);
    utils::DateTime now() const;

    MovieClip m_clip;
    ICommentsRepository &m_comments;
    QString m_projectId;
    users::UserInfo m_user;
    async::Clock *m_clock;
    QList<Comment> m_list;
};

} // namespace kestrane::bins
