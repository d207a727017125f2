/*
 * Shows a clip's notes followed by its comments in date order, and saves, edits and deletes
 * comments through the database. New comments, changed notes and pending deletions all take one
 * path: rowsNow() builds the wanted rows and sync() moves the shown rows to them. Writes run as
 * detached coroutines that may outlast the model, so each holds a QPointer and checks it before
 * touching members after a wait. Ids in m_removing hide comments whose deletion the store's list
 * does not show yet.
 */
#include "features/browser/comments_model.h"

#include "async/error_text.h"
#include "async/tasks.h"
#include "features/authentication/refusal_notice.h"
#include "features/authentication/scaffold_messenger.h"
#include "logging/logger.h"
#include "repositories/database_repository.h"
#include "utils/avatar.h"
#include "utils/loggers.h"
#include "utils/write_failure.h"

#include <QPointer>

#include <algorithm>

namespace kestrane::browser
{
namespace
{

constexpr std::chrono::seconds kNoticeTime { 4 };
const QString kCommentRefused
    = QStringLiteral("You may no longer comment on this clip: the comment was not saved.");

logging::Logger &commentsModelLog()
{
    return utils::logger(utils::kClipDetailLogger);
}

authentication::ScaffoldMessenger &messengerOf(authentication::ScaffoldMessenger *messenger)
{
    return messenger ? *messenger : authentication::rootScaffoldMessengerKey();
}

} // namespace

// Dated comments come first, by time, then undated ones. Equal dates are ordered by id, a missing
// id counting as empty and so coming first. The stable sort keeps the incoming order where even
// the ids agree.
QList<Comment> commentsInDateOrder(QList<Comment> comments)
{
    std::stable_sort(comments.begin(), comments.end(), [](const Comment &a, const Comment &b) {
        if (a.date().has_value() != b.date().has_value())
            return a.date().has_value();
        if (a.date() && *a.date() != *b.date())
            return a.date()->microsecondsSinceEpoch() < b.date()->microsecondsSinceEpoch();
        return a.id().value_or(QString()) < b.id().value_or(QString());
    });
    return comments;
}

CommentsModel::CommentsModel(Sources sources, ClipWithDetails clip, QObject *parent)
    : utils::KeyedListModel(parent)
    , m_sources(std::move(sources))
    , m_clip(std::move(clip))
{
    // Fills the rows directly, so the notes are there before any comment arrives. Without a
    // database or a clip name they stay the only rows.
    m_rows = rowsNow();
    if (m_sources.database && !m_clip.name.isEmpty())
        m_subscription = m_sources.database->comments(m_sources.projectId, m_clip.name)
                             .listen([this](const QList<Comment> &list) { setComments(list); },
                                 [](std::exception_ptr error) {
                                     // A failing stream is logged and the rows already shown stay.
                                     commentsModelLog().warning(QStringLiteral("The comments failed: ")
                                         + async::describeError(error).text);
                                 });
}

CommentsModel::~CommentsModel() = default;

// Only the two note texts feed the rows, so a clip that differs in other fields alone is not taken
// over. The comments subscription remains the one made in the constructor.
void CommentsModel::setClip(const ClipWithDetails &clip)
{
    if (clip.description == m_clip.description && clip.note == m_clip.note)
        return;
    m_clip = clip;
    sync();
}

void CommentsModel::setShowNotes(bool show)
{
    if (show == m_sources.showNotes)
        return;
    m_sources.showNotes = show;
    sync();
}

void CommentsModel::setComments(const QList<Comment> &comments)
{
    m_comments = commentsInDateOrder(comments);
    // Ids that the new list no longer holds need no hiding any more. This needs m_comments to be
    // replaced first, as holds() searches it. erase() returns the next iterator, so the loop
    // header must not advance.
    for (auto it = m_removing.begin(); it != m_removing.end();)
        it = holds(*it) ? std::next(it) : m_removing.erase(it);
    sync();
    if (m_editedId && std::none_of(m_comments.begin(), m_comments.end(), [&](const Comment &c) {
            return c.id() == m_editedId;
        })) {
        // Deleted meanwhile: the edit ends, its text stays in the input line.
        m_editedId.reset();
        Q_EMIT editedIdChanged();
    }
}

// Notes come first and have fixed keys, which keeps them apart from comments when rows are matched
// by key. Comments being deleted are skipped.
QList<CommentsModel::Row> CommentsModel::rowsNow() const
{
    QList<Row> rows;
    const QString noAvatar = utils::getAvatar(std::nullopt);
    if (m_sources.showNotes && !m_clip.description.isEmpty())
        rows.append({ QStringLiteral("note:description"), m_sources.scriptSupervisor + u' ',
            m_clip.description, noAvatar, false, true });
    if (m_sources.showNotes && !m_clip.note.isEmpty())
        rows.append({ QStringLiteral("note:note"), m_sources.videoAssistant + u' ', m_clip.note,
            noAvatar, false, true });
    const QString me = m_sources.user ? m_sources.user().id : QString();
    for (const Comment &c : m_comments) {
        if (c.id() && m_removing.contains(*c.id()))
            continue;
        Row row;
        row.key = c.id().value_or(QString());
        row.author = c.firstName() + u' ' + c.lastName().value_or(QString());
        row.text = c.text();
        row.avatar = utils::getAvatar(c.email());
        // Without a signed-in user the id is empty, and the first test keeps a comment with an
        // empty userId from counting as the user's own.
        row.own = !me.isEmpty() && c.userId() == me;
        rows.append(row);
    }
    return rows;
}

// Brings the rows to the new list with precise removals, moves, inserts and changes.
void CommentsModel::sync()
{
    syncRows(m_rows, rowsNow(), [](const Row &row) { return row.key; });
}

// A flat list: an item has no children, so a valid parent gives 0.
int CommentsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CommentsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case AuthorRole:
        return row.author;
    case TextRole:
    case Qt::DisplayRole:
        return row.text;
    case AvatarRole:
        return row.avatar;
    case OwnRole:
        return row.own;
    case CommentIdRole:
        // A note has no comment id. Its internal key is not handed out, and remove() ignores the
        // empty text.
        return row.note ? QString() : row.key;
    case NoteRole:
        return row.note;
    }
    return {};
}

QHash<int, QByteArray> CommentsModel::roleNames() const
{
    return { { AuthorRole, "author" }, { TextRole, "body" }, { AvatarRole, "avatar" },
        { OwnRole, "own" }, { CommentIdRole, "commentId" }, { NoteRole, "note" } };
}

// Returns the text to put in the input line. An unknown id gives an empty text and leaves a
// running edit as it is.
QString CommentsModel::startEdit(const QString &commentId)
{
    for (const Comment &c : m_comments) {
        if (c.id() == commentId) {
            m_editedId = commentId;
            Q_EMIT editedIdChanged();
            return c.text();
        }
    }
    return QString();
}

void CommentsModel::cancelEdit()
{
    if (!m_editedId)
        return;
    m_editedId.reset();
    Q_EMIT editedIdChanged();
}

// Stores the trimmed text, so "  hi " becomes "hi" and blank input writes nothing. An edit takes
// the same path as a new comment: the id goes along separately as editedId, and the comment itself
// carries none.
void CommentsModel::save(const QString &text)
{
    // One write per input: the line keeps its text until the write has finished, and a second
    // press meanwhile (Enter, then the send button) would store it twice.
    if (m_saving)
        return;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_sources.database)
        return;
    const users::UserInfo user = m_sources.user ? m_sources.user() : users::UserInfo();
    CommentFields fields;
    fields.userId = user.id;
    fields.firstName = user.firstName;
    fields.lastName = user.lastName;
    fields.email = user.email;
    fields.avatar = user.avatar;
    fields.date = m_sources.nowUtc ? m_sources.nowUtc() : utils::DateTime::nowUtc();
    fields.text = trimmed;
    // Must be set before write() is called: a QCoro task runs at once up to its first suspension,
    // so a write that finishes without waiting would clear the flag before it was set, and further
    // saves would be blocked.
    m_saving = true;
    Q_EMIT savingChanged();
    async::startDetached(write(Comment(std::move(fields)), m_editedId));
}

// The parameters are taken by value because the coroutine outlives the call to save(). Messenger
// and clip name are copied before the wait, so that a failure can still be logged when the model
// is gone.
QCoro::Task<void> CommentsModel::write(Comment comment, std::optional<QString> editedId)
{
    QPointer<CommentsModel> self(this);
    authentication::ScaffoldMessenger *messenger = m_sources.messenger;
    const QString clipName = m_clip.name;
    std::exception_ptr failure;
    try {
        co_await m_sources.database->createOrEditComment(
            m_sources.projectId, m_clip.name, comment, editedId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        commentsModelLog().warning(QStringLiteral("Failed to save a comment on ") + clipName
            + QStringLiteral(": ") + async::describeError(failure).text);
    if (!self)
        co_return;
    // Cleared before any signal goes out, so a slot that reacts by saving again is not turned
    // away.
    m_saving = false;
    Q_EMIT savingChanged();
    if (failure) {
        // The write of an edited comment failed and the list no longer holds it, so the notice
        // says it was deleted. A new comment has no editedId and is never "gone". After other
        // failures the edit stays open for another try.
        const bool gone = editedId
            && std::none_of(m_comments.begin(), m_comments.end(),
                [&](const Comment &c) { return c.id() == editedId; });
        if (gone && m_editedId == editedId) {
            m_editedId.reset();
            Q_EMIT editedIdChanged();
        }
        const QString notice = gone ? QStringLiteral("The comment was deleted meanwhile")
                                    : utils::writeFailureNotice(failure, kCommentRefused,
                                        QStringLiteral("The comment could not be saved"));
        messengerOf(messenger).showSnackBar(notice, kNoticeTime);
        Q_EMIT saveFailed(notice);
        co_return;
    }
    // Ends the edit only if it is still the one that was written: if the user moved from comment A
    // to B during the wait, B stays open. The second test keeps a new comment, where both ids are
    // unset, from signalling a change.
    if (m_editedId == editedId && editedId) {
        m_editedId.reset();
        Q_EMIT editedIdChanged();
    }
    Q_EMIT saved();
}

// A second request for the same comment is ignored while the first is pending. The id enters
// m_removing before erase() starts, because erase() takes it out again on failure.
void CommentsModel::remove(const QString &commentId)
{
    if (!m_sources.database || commentId.isEmpty() || m_removing.contains(commentId))
        return;
    if (m_editedId == commentId) {
        m_editedId.reset();
        Q_EMIT editedIdChanged();
    }
    // The row goes at once: the store's list follows only once the deletion is written.
    m_removing.insert(commentId);
    sync();
    async::startDetached(erase(commentId));
}

// A failed deletion is logged, and the comment is back; a refusal is told too.
QCoro::Task<void> CommentsModel::erase(QString commentId)
{
    QPointer<CommentsModel> self(this);
    try {
        co_await authentication::tellIfRefused(
            m_sources.database->deleteComment(m_sources.projectId, m_clip.name, commentId),
            QStringLiteral("You may no longer delete this comment."), m_sources.messenger);
    } catch (const std::exception &e) {
        commentsModelLog().warning(QStringLiteral("Failed to delete the comment ") + commentId
            + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        // remove() returns false if setComments() has already dropped the id. There is then no
        // hidden row to bring back, and no sync is needed.
        if (self && self->m_removing.remove(commentId))
            self->sync();
        co_return;
    }
    // Gone from the store: the row stays away until the list no longer holds it.
    if (self && !self->holds(commentId))
        self->m_removing.remove(commentId);
}

// Searches the store's list, not the shown rows, so a comment hidden by a pending deletion still
// counts as held.
bool CommentsModel::holds(const QString &commentId) const
{
    return std::any_of(m_comments.begin(), m_comments.end(),
        [&](const Comment &c) { return c.id() == commentId; });
}

} // namespace kestrane::browser
