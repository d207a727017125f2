#pragma once
// The face of a bin clip's comments panel: the comments of its state holder for the rows, the
// comment being edited for the entry row, and whether the panel starts expanded (the user's
// setting "commentsOpen", written on every expand and collapse).

#include "features/bins/comments_cubit.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kestrane::authentication
{
class ScaffoldMessenger;
}

namespace kestrane::bins
{

class BinCommentsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the bin page's model")
    // "initial", "loaded" or "editing".
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    // Each: commentId, firstName, lastName, text, email, avatar, mine.
    Q_PROPERTY(QVariantList comments READ comments NOTIFY stateChanged)
    Q_PROPERTY(QString editingId READ editingId NOTIFY stateChanged)
    Q_PROPERTY(QString editingText READ editingText NOTIFY stateChanged)
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY openChanged)
public:
    struct Settings {
        std::function<bool()> commentsOpen;
        std::function<void(bool)> setCommentsOpen;
        // Where a failed write is told (the application's notices when null).
        authentication::ScaffoldMessenger *messenger = nullptr;
    };
    // Owns the repository and the state holder; closes the holder when it goes.
    BinCommentsModel(std::unique_ptr<ICommentsRepository> repository, MovieClip clip,
        QString projectId, users::UserInfo user, Settings settings, QObject *parent = nullptr);
    ~BinCommentsModel() override;

    CommentsCubit &cubit() { return *m_cubit; }
    QString stateName() const;
    QVariantList comments() const;
    QString editingId() const;
    QString editingText() const;
    bool open() const;
    void setOpen(bool open);

    // Sends the text (white space around it removed); `sent` tells when it is stored. A failed
    // write keeps the text in the entry row; a refusal (the bin no longer shared with the user
    // while the page was open) is told as a notice and by `sendFailed`, any other failure
    // reaches the handler of uncaught errors.
    Q_INVOKABLE void send(const QString &text);
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void remove(int row);

Q_SIGNALS:
    void stateChanged();
    void openChanged();
    // The text was stored: the entry row clears its field.
    void sent();
    void sendFailed(const QString &notice);

private:
    QCoro::Task<void> removeComment(Comment comment);

    std::unique_ptr<ICommentsRepository> m_repository;
    std::unique_ptr<CommentsCubit> m_cubit;
    Settings m_settings;
    bool m_open = true;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kestrane::bins
