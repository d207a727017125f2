#pragma once
// The invitation dialog's logic (InviteUserDialog.qml is its face): the permission switches, the
// checks of the three fields, leaving with or without asking, and SEND, which asks the server
// function "invite_user" to make the person a member and closes the dialog with their user id.
// SEND while an invitation is on its way sends nothing more.

#include "features/navigation/navigator.h"
#include "features/users/permission.h"
#include "repositories/cloud_function_repository.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::l10n
{
class S;
}
namespace kestrane::authentication
{
class ScaffoldMessenger;
}

namespace kestrane::users
{

// One permission switch of the dialog.
struct PermissionInfo {
    Permission permission;
    QString name;
    QString description;
    QString icon; // the Material icon's name
    bool given = false;

    // "PermissionInfo{permission: Permission.dailies, name: Dailies, description: ..., given: true}"
    QString toString() const;
    bool operator==(const PermissionInfo &) const = default;
};

// The nine switches in their order, with their starting values: "Dailies" and "Uncircled" on
// unless the person is external.
QList<PermissionInfo> invitePermissions(bool external, const l10n::S &s);

// Whether the whole text is an e-mail address: a local part, "@" and a domain part.
bool isValidEmailAddress(const QString &text);

// The argument map of "invite_user".
QVariantMap inviteArguments(const QString &firstName, const QString &lastName,
    const QString &email, const QList<PermissionInfo> &permissions, const QString &projectId,
    const QString &projectName);

class InviteUserModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screens")
    Q_PROPERTY(QString projectName READ projectName CONSTANT)
    Q_PROPERTY(bool external READ external CONSTANT)
    Q_PROPERTY(QVariantList permissions READ permissionsVariant NOTIFY permissionsChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool changed READ changed NOTIFY changedChanged)
public:
    // functions: the server functions (none: the application's). messenger: where the notices
    // go (none: the application's).
    InviteUserModel(QString projectId, QString projectName, bool external,
        std::shared_ptr<repositories::CloudFunctionRepository> functions = nullptr,
        authentication::ScaffoldMessenger *messenger = nullptr, QObject *parent = nullptr);
    ~InviteUserModel() override;

    QString projectName() const { return m_projectName; }
    bool external() const { return m_external; }
    const QList<PermissionInfo> &permissions() const { return m_permissions; }
    QVariantList permissionsVariant() const;
    bool sending() const { return m_sending; }
    bool changed() const { return m_changed; }

    // The error texts of the fields ("" when valid); blanks count as text.
    Q_INVOKABLE QString firstNameError(const QString &text) const;
    Q_INVOKABLE QString lastNameError(const QString &text) const;
    Q_INVOKABLE QString emailError(const QString &text) const;
    // A field changed: once it holds text, the dialog counts as changed.
    Q_INVOKABLE void fieldEdited(const QString &text);
    Q_INVOKABLE void setGiven(int index, bool given);
    // The switches made anew with their starting values (the language changed).
    Q_INVOKABLE void resetPermissions();
    // Leaving without sending: true when the user must be asked to discard first.
    Q_INVOKABLE bool mustAskBeforeLeaving();
    // SEND, with the fields' texts: validates, saves the form and calls "invite_user". Returns
    // whether the form was valid. Ignored while an invitation is on its way.
    Q_INVOKABLE bool send(const QString &firstName, const QString &lastName, const QString &email);
    // As a route's page: goes to the location the dialog was opened from.
    Q_INVOKABLE void leaveTo(const QString &location);
    void setNavigator(std::shared_ptr<navigation::INavigator> navigator)
    {
        m_navigator = std::move(navigator);
    }

Q_SIGNALS:
    void permissionsChanged();
    void sendingChanged();
    void changedChanged();
    // The person is a member now: the dialog closes with their id.
    void invited(const QString &userId);

private:
    QCoro::Task<void> invite(QVariantMap arguments);
    void setSending(bool sending);
    void setChanged();
    void notice(const QString &text);

    QString m_projectId;
    QString m_projectName;
    bool m_external;
    std::shared_ptr<repositories::CloudFunctionRepository> m_functions;
    authentication::ScaffoldMessenger *m_messenger;
    std::shared_ptr<navigation::INavigator> m_navigator;
    QList<PermissionInfo> m_permissions;
    bool m_firstNameSaved = false;
    bool m_lastNameSaved = false;
    bool m_emailSaved = false;
    QString m_savedFirstName;
    QString m_savedLastName;
    QString m_savedEmail;
    bool m_changed = false;
    bool m_sending = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kestrane::users
