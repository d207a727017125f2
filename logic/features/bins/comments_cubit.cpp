#include "features/bins/comments_cubit.h"

#include "async/error_text.h"
#include "async/uncaught_error.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/write_failure.h"

namespace kestrane::bins
{

CommentsCubit::CommentsCubit(MovieClip clip, ICommentsRepository &comments, QString projectId,
    users::UserInfo user, async::Clock *clock)
    : state::SubscribedCubit<CommentsState>(CommentsState::initial())
    , m_clip(std::move(clip))
    , m_comments(comments)
    , m_projectId(std::move(projectId))
    , m_user(std::move(user))
    , m_clock(clock)
{
    loadComments();
}

CommentsCubit::~CommentsCubit()
{
    close();
}

void CommentsCubit::loadComments()
{
    // A bin that is no longer shared with the person is no longer theirs to read: the comments
    // shown stay, the refusal is logged (a comment sent then is refused and told on the page).
    // Any other failure is an uncaught error, as before.
    follow(m_comments.getComments(m_clip, m_projectId)
               .listen([this](const QList<Comment> &list) { onComments(list); },
                   [](std::exception_ptr error) {
                       if (!utils::isRefusal(error)) {
                           async::reportUncaughtError(error);
                           return;
                       }
                       utils::logger(utils::kBinsCubitLogger)
                           .warning(QStringLiteral("The bin's comments can no longer be read: ")
                               + async::errorText(error));
                   }));
}

void CommentsCubit::onComments(const QList<Comment> &comments)
{
    m_list = comments;
    if (const Comment *edited = state().edited()) {
        for (const Comment &comment : comments) {
            if (comment.id && comment.id == edited->id) {
                emit(CommentsState::editing(m_list, comment));
                return;
            }
        }
    }
    emit(CommentsState::loaded(m_list));
}

utils::DateTime CommentsCubit::now() const
{
    const async::Clock &clock = m_clock ? *m_clock : async::defaultClock();
    return utils::DateTime::fromMicrosecondsSinceEpoch(
        clock.now().time_since_epoch().count(), false);
}

QCoro::Task<void> CommentsCubit::addOrEdit(QString text)
{
    if (const Comment *edited = state().edited()) {
        Comment changed = edited->copyWith({ .updatedAt = now(), .text = text });
        const std::optional<QString> id = changed.id;
        co_await m_comments.updateComment(std::move(changed), m_projectId);
        // The change is stored: the editing of that comment ends (a list that came meanwhile
        // kept it, since the comment was still there).
        if (!isClosed() && state().edited() && state().edited()->id == id)
            emit(CommentsState::loaded(m_list));
        co_return;
    }
    const utils::DateTime time = now();
    Comment comment;
    comment.clipId = m_clip.id;
    comment.binId = m_clip.binId;
    comment.userId = m_user.id;
    comment.firstName = m_user.firstName;
    comment.lastName = m_user.lastName;
    comment.email = m_user.email;
    comment.avatar = m_user.avatar;
    comment.createdAt = time;
    comment.updatedAt = time;
    comment.text = text;
    co_await m_comments.addComment(std::move(comment), m_projectId);
}

void CommentsCubit::editComment(const Comment &comment)
{
    emit(CommentsState::editing(m_list, comment));
}

QCoro::Task<void> CommentsCubit::deleteComment(Comment comment)
{
    co_await m_comments.deleteComment(std::move(comment), m_projectId);
}

} // namespace kestrane::bins
