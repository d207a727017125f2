/*
 * Feeds a comments panel from a comments state holder: getters turn its current state into strings
 * and rows, and the panel's actions go back to it. Adding, editing and deleting run as detached
 * coroutines whose refusals are told through the messenger. The new state then comes back through
 * the forwarded `stateChanged`, so nothing is cached here except whether the panel is open. The
 * token `m_alive` tells a running send whether the model still exists.
 */
#include "features/bins/bin_comments_model.h"

#include "async/tasks.h"
#include "features/authentication/refusal_notice.h"
#include "state/set_if_changed.h"

namespace kestrane::bins
{

BinCommentsModel::BinCommentsModel(std::unique_ptr<ICommentsRepository> repository, MovieClip clip,
    QString projectId, users::UserInfo user, Settings settings, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_settings(std::move(settings))
{
    // The holder receives a reference to the repository, so the repository must already sit in its
    // member and must outlive the holder; the declaration order of the members gives both.
    m_cubit = std::make_unique<CommentsCubit>(
        std::move(clip), *m_repository, std::move(projectId), std::move(user));
    connect(m_cubit.get(), &state::CubitBase::stateChanged, this, &BinCommentsModel::stateChanged);
    if (m_settings.commentsOpen)
        m_open = m_settings.commentsOpen();
}

BinCommentsModel::~BinCommentsModel()
{
    // The token goes first: a send that resumes while the holder closes, or later, finds it
    // expired and emits nothing.
    m_alive.reset();
    m_cubit->close();
}

QString BinCommentsModel::stateName() const
{
    const CommentsState &state = m_cubit->state();
    if (state.is<CommentsState::Loaded>())
        return QStringLiteral("loaded");
    if (state.is<CommentsState::Editing>())
        return QStringLiteral("editing");
    return QStringLiteral("initial");
}

QVariantList BinCommentsModel::comments() const
{
    QVariantList rows;
    // The rows keep the order of the state's comments, because `edit` and `remove` take a row
    // number as an index into that same list.
    for (const Comment &comment : m_cubit->state().comments())
        rows.append(QVariantMap { { QStringLiteral("commentId"), comment.id.value_or(QString()) },
            { QStringLiteral("firstName"), comment.firstName },
            { QStringLiteral("lastName"), comment.lastName },
            { QStringLiteral("text"), comment.text }, { QStringLiteral("email"), comment.email },
            { QStringLiteral("avatar"), comment.avatar },
            { QStringLiteral("mine"), comment.userId == m_cubit->user().id } });
    return rows;
}

QString BinCommentsModel::editingId() const
{
    const Comment *edited = m_cubit->state().edited();
    return edited ? edited->id.value_or(QString()) : QString();
}

QString BinCommentsModel::editingText() const
{
    const Comment *edited = m_cubit->state().edited();
    return edited ? edited->text : QString();
}

bool BinCommentsModel::open() const
{
    return m_open;
}

void BinCommentsModel::setOpen(bool open)
{
    // An unchanged value stops here, so the setting is written and the signal emitted only on a
    // real change.
    if (!state::setIfChanged(m_open, open))
        return;
    if (m_settings.setCommentsOpen)
        m_settings.setCommentsOpen(open);
    Q_EMIT openChanged();
}

void BinCommentsModel::send(const QString &text)
{
    const std::weak_ptr<int> alive = m_alive;
    auto sending = [this, alive, text = text.trimmed()]() -> QCoro::Task<void> {
        // A refusal (the bin no longer shared while the page was open) is told; any other
        // failure reaches the handler of uncaught errors; the text stays in both cases.
        const QString notice
            = QStringLiteral("You may no longer comment in this bin: the comment was not saved.");
        const bool refused = co_await authentication::tellIfRefused(
            m_cubit->addOrEdit(text), notice, m_settings.messenger);
        // The model may have been destroyed during the wait, so no member is touched before this
        // check; `alive` and `notice` do not depend on the model.
        if (alive.expired())
            co_return;
        if (refused)
            Q_EMIT sendFailed(notice);
        else
            Q_EMIT sent();
    };
    async::startDetached(sending);
}

void BinCommentsModel::edit(int row)
{
    const QList<Comment> comments = m_cubit->state().comments();
    // A row outside the current list is ignored: with three comments, 0 to 2 are accepted, -1 and
    // 3 do nothing.
    if (row >= 0 && row < comments.size())
        m_cubit->editComment(comments[row]);
}

void BinCommentsModel::remove(int row)
{
    const QList<Comment> comments = m_cubit->state().comments();
    if (row >= 0 && row < comments.size())
        async::startDetached(removeComment(comments[row]));
}

// The comment is taken by value so that the coroutine owns it while it waits. No member is used
// after the wait, so no check of the token is needed.
QCoro::Task<void> BinCommentsModel::removeComment(Comment comment)
{
    co_await authentication::tellIfRefused(m_cubit->deleteComment(std::move(comment)),
        QStringLiteral("You may no longer delete this comment."), m_settings.messenger);
}

} // namespace kestrane::bins
