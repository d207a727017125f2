#pragma once
// The users page's services for Qt Quick Tests and render cases, handed to the page as its
// screens: a members' state holder over a fake repository and recording server functions, the
// signed-in user "me", and a messenger of its own. The members are set from QML as maps
// {"id", "firstName", "lastName", "email", "permissions": [names]}. Registered as
// FakeUsersServices in the QML module "KestraneTesting".

#include "app/testing/recording_screens.h"
#include "change_notifiers/current_user.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/users/invite_user_model.h"
#include "features/users/testing/fake_members_repository.h"
#include "features/users/users_cubit.h"
#include "features/users/users_page_model.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace kestrane::test_support
{

class QmlFakeUsersServices : public RecordingScreens
{
    Q_OBJECT
    // The repository's writes ("permission p bob download=false", "remove p bob"), the server
    // calls ("invite_user bob@example.com admin=false"), "invite" for the "+" button and
    // "pop:<result>" for a page that pops itself.
    Q_PROPERTY(QStringList calls READ calls NOTIFY changed)
    // The notice on screen.
    Q_PROPERTY(QString notice READ notice NOTIFY changed)

public:
    explicit QmlFakeUsersServices(QObject *parent = nullptr);
    ~QmlFakeUsersServices() override;

    users::UsersPageModel *usersPage(QObject *owner, QObject *pageHolder) override;
    // The invitation into the page's project; the server answers with the user id "new-member".
    users::InviteUserModel *inviteUser(QObject *owner, bool external) override;
    void popPage(const QVariant &result = QVariant()) override;

    QStringList calls() const;
    QString notice() const { return m_messenger.text(); }

    // A new members list from the repository.
    Q_INVOKABLE void setMembers(const QVariantList &members);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void hideNotice();

private:
    async::FakeClock m_clock;
    authentication::ScaffoldMessenger m_messenger { &m_clock };
    change_notifiers::CurrentUser m_currentUser;
    test_support::FakeMembersRepository m_repository;
    std::shared_ptr<test_support::RecordingFunctions> m_functions
        = std::make_shared<test_support::RecordingFunctions>();
    std::unique_ptr<users::UsersCubit> m_cubit;
};

} // namespace kestrane::test_support
