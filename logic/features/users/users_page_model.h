#pragma once
// The face of the users page: the members of the project as rows (a list model, in the order of
// the members' state holder), their permission chips, the invitation sent again, the removal with
// its confirmation, the "+" that opens the invitation dialog, and the holder's notices as snack
// bars. The layout rules (wide rows above 800 logical pixels, their side margins) are here too, so
// that the page and its tests read them from one place.
//
// The screens make it with a members' state holder of its own, closed with the page.

#include "change_notifiers/current_user.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/users/users_cubit.h"
#include "utils/qml/keyed_list_model.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kestrane::users
{

class UsersPageModel : public utils::KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screens make the screen models")
    // False until the first list: the page is empty.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    // The removal waiting for its confirmation.
    Q_PROPERTY(bool confirmingRemoval READ confirmingRemoval NOTIFY confirmationChanged)
    Q_PROPERTY(QString removalTitle READ removalTitle NOTIFY confirmationChanged)
    // The chips of every member, in their order: {"permission", "text", "icon", "font"}.
    Q_PROPERTY(QVariantList chips READ chips CONSTANT)

public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        NameRole, // first name + " " + last name
        EmailRole,
        AvatarRole, // the picture's address, empty for none
        // The names of the permissions the member holds.
        PermissionsRole,
    };
    Q_ENUM(Role)

    struct Sources {
        QPointer<UsersCubit> cubit;
        QPointer<change_notifiers::CurrentUser> currentUser;
        // Opens the invitation dialog for the current project.
        std::function<void()> openInvitation;
        QPointer<authentication::ScaffoldMessenger> messenger; // null: the root messenger
        // The avatar's address for an e-mail (none: getAvatar).
        std::function<QString(const QString &)> avatarOf;
    };

    explicit UsersPageModel(Sources sources, QObject *parent = nullptr);
    ~UsersPageModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loaded() const { return m_loaded; }
    bool confirmingRemoval() const { return m_pendingRemoval.has_value(); }
    QString removalTitle() const;
    QVariantList chips() const;

    // The layout of an available width: wide rows above 800 logical pixels ...
    Q_INVOKABLE static bool wideLayout(qreal width);
    // ... with side margins of the larger of 16 and (width - 900) / 2; none for the cards.
    Q_INVOKABLE static qreal sideMargin(qreal width);

    // A chip pressed: asks for the permission's new value; the chip follows the member's record.
    Q_INVOKABLE void setPermission(int row, const QString &permission, bool value);
    Q_INVOKABLE void reInvite(int row);
    // Oneself: the fixed notice; another member: the confirmation first.
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void confirmRemoval();
    Q_INVOKABLE void cancelRemoval();
    // The "+" button.
    Q_INVOKABLE void invite();

Q_SIGNALS:
    void loadedChanged();
    void confirmationChanged();

private:
    void onState();
    authentication::ScaffoldMessenger &messenger() const;
    const UserInfo *member(int row) const;

    Sources m_sources;
    QList<UserInfo> m_members;
    bool m_loaded = false;
    std::optional<UserInfo> m_pendingRemoval;
    QMetaObject::Connection m_stateConnection;
};

} // namespace kestrane::users
