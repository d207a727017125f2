/*
 * Turns the field texts and the permission switches into one server call, and its outcome into a
 * signal or a notice. send() checks and saves the texts, marks the model as sending and starts
 * invite() detached; invite() then emits the new member's id, or clears the mark and shows a
 * notice. That mark keeps a second call from starting, and after a success it stays set. The
 * changed mark only goes from false to true, so a model once edited keeps asking before it is
 * left.
 */
#include "features/users/invite_user_model.h"

#include "async/error_text.h"
#include "async/tasks.h"
#include "features/authentication/scaffold_messenger.h"
#include "generated/l10n/l10n.h"
#include "state/set_if_changed.h"
#include "utils/loggers.h"
#include "utils/text_form.h"

#include <QRegularExpression>

#include <chrono>

namespace kestrane::users
{
namespace
{

constexpr std::chrono::seconds kNoticeDuration { 4 };

} // namespace

QString PermissionInfo::toString() const
{
    // The qualified call is needed: inside this member a plain toString would find the member
    // itself. The icon is left out of the text.
    return QStringLiteral("PermissionInfo{permission: ") + users::toString(permission)
        + QStringLiteral(", name: ") + name + QStringLiteral(", description: ") + description
        + QStringLiteral(", given: ") + utils::textOf(given) + QLatin1Char('}');
}

// The position in this list is the index that setGiven() takes, so 0 is "Dailies" and 8 is the
// admin switch. The texts are fixed when the list is built; a new language needs a new list.
QList<PermissionInfo> invitePermissions(bool external, const l10n::S &s)
{
    return {
        { Permission::dailies, QStringLiteral("Dailies"),
            QStringLiteral("Allows to see all but hidden camera footage"), QStringLiteral("movie"),
            !external },
        { Permission::uncircled, s.permission_uncircled(), s.permission_uncircled_description(),
            QStringLiteral("filter_tilt_shift"), !external },
        { Permission::metadata, s.permission_metadata(), s.permission_metadata_description(),
            QStringLiteral("assignment"), false },
        { Permission::advancedVideoOptions, s.permission_advanced_video_options(),
            s.permission_advanced_video_options_description(), QStringLiteral("monochrome_photos"),
            false },
        { Permission::hiddenTag, s.permission_hidden(), s.permission_hidden_description(),
            QStringLiteral("local_offer"), false },
        { Permission::comments, s.permission_comments(), s.permission_comments_description(),
            QStringLiteral("comment"), false },
        { Permission::transfers, QStringLiteral("Transfers"),
            QStringLiteral("Allows to download proxies"), QStringLiteral("cloud_download"), false },
        { Permission::download, QStringLiteral("Download"),
            QStringLiteral("Allows to download clips"), QStringLiteral("download"), false },
        { Permission::admin, s.permission_dailies_manager(),
            s.permission_dailies_manager_description(), QStringLiteral("assignment_ind"), false },
    };
}

bool isValidEmailAddress(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(([^<>()[\]\\.,;:\s@"]+(\.[^<>()[\]\\.,;:\s@"]+)*)|(".+"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)"));
    // The whole text: "$" would also accept a text that ends in a line break.
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() && match.capturedLength() == text.size();
}

// Whether the person counts as external is read from the "Dailies" switch, not from the flag the
// model was made with: an external model with "Dailies" switched on sends externalUser false. A
// list without that entry sends true.
QVariantMap inviteArguments(const QString &firstName, const QString &lastName,
    const QString &email, const QList<PermissionInfo> &permissions, const QString &projectId,
    const QString &projectName)
{
    QVariantMap given;
    bool dailies = false;
    for (const PermissionInfo &p : permissions) {
        given.insert(permissionName(p.permission), p.given);
        if (p.permission == Permission::dailies)
            dailies = p.given;
    }
    return { { QStringLiteral("userInfo"),
                 QVariantMap { { QStringLiteral("firstName"), firstName },
                     { QStringLiteral("lastName"), lastName },
                     { QStringLiteral("email"), email.toLower() },
                     { QStringLiteral("permissions"), given } } },
        { QStringLiteral("externalUser"), !dailies }, { QStringLiteral("projectId"), projectId },
        { QStringLiteral("projectName"), projectName }, { QStringLiteral("projectDemo"), false } };
}

// The messenger is not owned and must outlive the model, since every notice goes through the
// stored pointer.
InviteUserModel::InviteUserModel(QString projectId, QString projectName, bool external,
    std::shared_ptr<repositories::CloudFunctionRepository> functions,
    authentication::ScaffoldMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_projectId(std::move(projectId))
    , m_projectName(std::move(projectName))
    , m_external(external)
    , m_functions(functions ? std::move(functions) : repositories::getCloudFunctionRepository())
    , m_messenger(messenger ? messenger : &authentication::rootScaffoldMessengerKey())
{
    // Reads m_external, so it has to run after the initializers.
    resetPermissions();
}

InviteUserModel::~InviteUserModel() = default;

// Keeps the order of m_permissions, so a row's position can be handed back to setGiven().
QVariantList InviteUserModel::permissionsVariant() const
{
    QVariantList list;
    for (const PermissionInfo &p : m_permissions)
        list.append(QVariantMap { { QStringLiteral("permission"), permissionName(p.permission) },
            { QStringLiteral("name"), p.name }, { QStringLiteral("description"), p.description },
            { QStringLiteral("icon"), p.icon }, { QStringLiteral("given"), p.given } });
    return list;
}

QString InviteUserModel::firstNameError(const QString &text) const
{
    return text.isEmpty() ? l10n::S::current()->invite_please_enter_a_name() : QString();
}

QString InviteUserModel::lastNameError(const QString &text) const
{
    return text.isEmpty() ? l10n::S::current()->invite_please_enter_a_last_name() : QString();
}

QString InviteUserModel::emailError(const QString &text) const
{
    return isValidEmailAddress(text)
        ? QString()
        : l10n::S::current()->invite_please_enter_valid_email_address();
}

// Emptying a field again does not take the changed mark back.
void InviteUserModel::fieldEdited(const QString &text)
{
    if (!text.isEmpty())
        setChanged();
}

// An index outside the list is ignored. Any other call marks the dialog as changed, even when the
// switch already had that value.
void InviteUserModel::setGiven(int index, bool given)
{
    if (index < 0 || index >= m_permissions.size())
        return;
    m_permissions[index].given = given;
    setChanged();
    Q_EMIT permissionsChanged();
}

// Drops what the user has switched so far but leaves the changed mark as it is.
void InviteUserModel::resetPermissions()
{
    m_permissions = invitePermissions(m_external, *l10n::S::current());
    Q_EMIT permissionsChanged();
}

bool InviteUserModel::mustAskBeforeLeaving()
{
    // The saved flags matter when send() was called without any reported edit: after a failed
    // invitation there is still something to discard.
    if (m_firstNameSaved || m_lastNameSaved || m_emailSaved || m_changed) {
        setChanged();
        return true;
    }
    return false;
}

bool InviteUserModel::send(const QString &firstName, const QString &lastName, const QString &email)
{
    // True here says nothing about the new texts; they are neither checked nor saved.
    if (m_sending)
        return true;
    // Uses the same checks as the fields show, and returns before anything is saved or announced.
    if (!firstNameError(firstName).isEmpty() || !lastNameError(lastName).isEmpty()
        || !emailError(email).isEmpty())
        return false;
    m_firstNameSaved = !firstName.isEmpty();
    m_lastNameSaved = !lastName.isEmpty();
    m_emailSaved = !email.isEmpty();
    m_savedFirstName = firstName;
    m_savedLastName = lastName;
    m_savedEmail = email.toLower();
    // Must come before the call starts: invite() can fail before startDetached() returns, and
    // setting the mark afterwards would leave it on for good.
    setSending(true);
    notice(l10n::S::current()->invite_sending_invite_to_email(m_savedEmail));
    // The switches are copied into the argument map here, so later changes to them do not reach
    // the running call.
    async::startDetached(invite(inviteArguments(m_savedFirstName, m_savedLastName, m_savedEmail,
        m_permissions, m_projectId, m_projectName)));
    return true;
}

// Takes the map by value because the coroutine outlives the statement that started it.
QCoro::Task<void> InviteUserModel::invite(QVariantMap arguments)
{
    // Expires when the model is destroyed. It is a local, so it can still be asked after the wait,
    // when the members may be gone.
    const std::weak_ptr<int> alive = m_alive;
    // Its own share keeps the repository alive through the call even if the model goes first.
    std::shared_ptr<repositories::CloudFunctionRepository> functions = m_functions;
    QString userId;
    std::exception_ptr failure;
    try {
        const QVariantMap answer
            = co_await functions->call(QStringLiteral("invite_user"), std::move(arguments));
        const QVariant id = answer.value(QStringLiteral("userId"));
        // Nothing is converted: a number such as 5, or a missing "userId", takes the same path as
        // a failed call.
        if (id.typeId() != QMetaType::QString)
            throw repositories::CloudFunctionTypeError("\"userId\" is not a text");
        userId = id.toString();
    } catch (...) {
        // Kept for later, so that the test for a destroyed model comes before either outcome
        // touches a member.
        failure = std::current_exception();
    }
    if (alive.expired())
        co_return;
    if (failure) {
        utils::logWarning(utils::kInviteUserDialogLogger,
            QStringLiteral("Invite error: ") + async::errorMessage(failure));
        // Lets the user press SEND again with the same dialog.
        setSending(false);
        notice(l10n::S::current()->invite_could_not_invite_user());
        co_return;
    }
    // Has to stay the last step: a receiver may destroy the model while closing the dialog.
    Q_EMIT invited(userId);
}

// Does nothing without a navigator.
void InviteUserModel::leaveTo(const QString &location)
{
    if (m_navigator)
        m_navigator->go(location);
}

void InviteUserModel::setSending(bool sending)
{
    if (state::setIfChanged(m_sending, sending))
        Q_EMIT sendingChanged();
}

// Signals at most once in the model's life.
void InviteUserModel::setChanged()
{
    if (m_changed)
        return;
    m_changed = true;
    Q_EMIT changedChanged();
}

void InviteUserModel::notice(const QString &text)
{
    m_messenger->showSnackBar(text, kNoticeDuration);
}

} // namespace kestrane::users
