#pragma once
// The face of the bin editor (BinEditDialog.qml): the members to choose the readers from with
// their search, the bin's fields, and save, delete and the reader added by an invitation.

#include "features/bins/bin_edit_cubit.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::bins
{

// The value of a member's item in the picker, which the search matches: first name, last name
// and e-mail address run together.
QString userSearchValue(const users::UserInfo &user);
// The positions of the members whose value holds the query, ignoring case; all for an empty one.
QList<int> searchUsers(const QList<users::UserInfo> &members, const QString &query);

class BinEditModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the bin page's model")
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(QString thumbnailUrl READ thumbnailUrl CONSTANT)
    // Each: title ("first last"), email, selected.
    Q_PROPERTY(QVariantList users READ users NOTIFY stateChanged)
    Q_PROPERTY(QVariantList selectedIndexes READ selectedIndexes NOTIFY stateChanged)
public:
    BinEditModel(std::unique_ptr<IBinEditRepository> repository, Bin bin, QString projectId,
        QObject *parent = nullptr);
    ~BinEditModel() override;

    BinEditCubit &cubit() { return *m_cubit; }
    bool loaded() const;
    QString name() const { return m_cubit->bin().name; }
    QString description() const { return m_cubit->bin().description; }
    QString thumbnailUrl() const { return m_cubit->bin().thumbnailUrl; }
    QVariantList users() const;
    QVariantList selectedIndexes() const;

    Q_INVOKABLE QVariantList search(const QString &query) const;
    Q_INVOKABLE void setSelectedIndexes(const QVariantList &indexes);
    Q_INVOKABLE void toggle(int index);
    // SAVE: writes without waiting (the editor closes at once).
    Q_INVOKABLE void save(const QString &name, const QString &description);
    // DELETE BIN, confirmed: deletes without waiting.
    Q_INVOKABLE void deleteBin();
    // An invitation returned this user: adds them as reader; `readerAdded` when stored.
    Q_INVOKABLE void addInvited(const QString &userId);

Q_SIGNALS:
    void stateChanged();
    void readerAdded();

private:
    std::unique_ptr<IBinEditRepository> m_repository;
    std::unique_ptr<BinEditCubit> m_cubit;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kestrane::bins
