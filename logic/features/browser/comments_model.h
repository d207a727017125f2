#pragma once
// The comments section of the clip detail: the clip's comments live in the order of their dates,
// preceded for holders of the metadata permission by the script supervisor's description and the
// video assistant's note; adding a comment, and editing and deleting one's own.
//
// An edit of a comment that is deleted meanwhile ends the edit and does not bring it back.

#include "features/browser/clip_with_details.h"
#include "features/browser/comment.h"
#include "features/users/user_info.h"

#include "async/stream.h"
#include "utils/qml/keyed_list_model.h"

#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kestrane::repositories
{
class IDatabaseRepository;
}
namespace kestrane::authentication
{
class ScaffoldMessenger;
}

namespace kestrane::browser
{

// The comments ordered by date (those without a date last), ties by id.
QList<Comment> commentsInDateOrder(QList<Comment> comments);

class CommentsModel : public utils::KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The clip detail makes the comments of its clip")
    // The id of the comment being edited; empty while a new comment is written.
    Q_PROPERTY(QString editedId READ editedId NOTIFY editedIdChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    enum Role {
        AuthorRole = Qt::UserRole + 1,
        TextRole,
        AvatarRole,
        OwnRole,
        CommentIdRole,
        NoteRole,
    };
    Q_ENUM(Role)

    struct Sources {
        repositories::IDatabaseRepository *database = nullptr;
        QString projectId;
        std::function<users::UserInfo()> user;
        std::function<utils::DateTime()> nowUtc; // null: the system's time
        // The clip's own notes are shown.
        bool showNotes = false;
        // The texts of the two notes' authors.
        QString scriptSupervisor = QStringLiteral("Script Supervisor");
        QString videoAssistant = QStringLiteral("Video Assistant");
        // Where a failed write is told (the application's notices when null).
        authentication::ScaffoldMessenger *messenger = nullptr;
    };

    CommentsModel(Sources sources, ClipWithDetails clip, QObject *parent = nullptr);
    ~CommentsModel() override;

    // The clip's record again (its notes may have changed).
    void setClip(const ClipWithDetails &clip);
    void setShowNotes(bool show);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The comment's text for the input line; the comment is being edited from now on.
    Q_INVOKABLE QString startEdit(const QString &commentId);
    Q_INVOKABLE void cancelEdit();
    // Saves the trimmed text as a new comment or as the edited one; nothing for blanks.
    // saved() follows a finished write, saveFailed() a failed one (the text stays, and a notice
    // says why: a refusal, as when the right to comment was taken while the page was open, in
    // words of its own).
    Q_INVOKABLE void save(const QString &text);
    // Deletes one's own comment; its row goes at once and comes back when the deletion fails.
    Q_INVOKABLE void remove(const QString &commentId);

    QString editedId() const { return m_editedId.value_or(QString()); }
    bool saving() const { return m_saving; }
    const QList<Comment> &comments() const { return m_comments; }

Q_SIGNALS:
    void editedIdChanged();
    void savingChanged();
    void saved();
    void saveFailed(const QString &message);

private:
    struct Row {
        QString key; // "note:description", "note:note" or the comment's id
        QString author;
        QString text;
        QString avatar;
        bool own = false;
        bool note = false;
        bool operator==(const Row &) const = default;
    };
    QList<Row> rowsNow() const;
    void sync();
    void setComments(const QList<Comment> &comments);
    QCoro::Task<void> write(Comment comment, std::optional<QString> editedId);
    QCoro::Task<void> erase(QString commentId);
    bool holds(const QString &commentId) const;

    Sources m_sources;
    ClipWithDetails m_clip;
    QList<Comment> m_comments;
    QList<Row> m_rows;
    std::optional<QString> m_editedId;
    bool m_saving = false;
    // Comments whose deletion is under way, or written while the list still holds them.
    QSet<QString> m_removing;
    async::Subscription m_subscription;
};

} // namespace kestrane::browser
