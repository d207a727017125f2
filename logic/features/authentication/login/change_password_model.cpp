/*
 * Changes a signed-in user's password in three awaited steps that must run in this order:
 * re-authentication, the new password, then the flag in the user's record. The first step that
 * throws skips the rest, and its text becomes the notice. One shared flag keeps a second change
 * from starting and feeds the saving property. The model may be destroyed while a step runs, so
 * the coroutine keeps what it needs in its own frame.
 */
#include "features/authentication/login/change_password_model.h"

#include "async/error_text.h"
#include "async/tasks.h"
#include "features/authentication/login/login_form_rules.h"
#include "features/authentication/login/login_page_model.h"
#include "features/authentication/scaffold_messenger.h"
#include "firebase/auth/auth_exception.h"
#include "logging/logger.h"
#include "utils/loggers.h"

namespace kestrane::authentication::login
{

const QString kPasswordUpdated = QStringLiteral("Password updated");

namespace
{

logging::Logger &changePasswordModelLog()
{
    return utils::logger(utils::kChangePasswordLogger);
}

void showNotice(ScaffoldMessenger &messenger, const QString &text)
{
    changePasswordModelLog().info(QStringLiteral("Showing snackbar: ") + text);
    messenger.hideCurrentSnackBar();
    messenger.showSnackBar(text, async::Duration(kNoticeMs));
}

} // namespace

ChangePasswordModel::ChangePasswordModel(
    std::shared_ptr<IAccountClient> accounts, ScaffoldMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_accounts(std::move(accounts))
    , m_messenger(messenger)
{
}

void ChangePasswordModel::save(const QString &currentPassword, const QString &newPassword)
{
    async::startDetached(savePassword(currentPassword, newPassword));
}

QCoro::Task<void> ChangePasswordModel::savePassword(QString currentPassword, QString newPassword)
{
    // Members must not be touched after the first suspension, as the model may be gone by then;
    // the copies of the shared pointers keep the flag and the client alive.
    const QPointer<ChangePasswordModel> self(this);
    const std::shared_ptr<bool> saving = m_saving;
    const std::shared_ptr<IAccountClient> client = m_accounts;
    // Resolved before the first suspension, so the outcome is still shown when the page has
    // closed.
    ScaffoldMessenger &notices = m_messenger ? *m_messenger : rootScaffoldMessengerKey();
    if (*saving || !client)
        co_return;
    // The sign-in sends the password trimmed: a new one with blanks around it would lock the
    // user out, so it is refused here too (the form refuses it first).
    const QString refused = checkNewPassword(newPassword);
    if (!refused.isEmpty()) {
        showNotice(notices, refused);
        co_return;
    }

    *saving = true;
    Q_EMIT savingChanged();
    QString failure;
    try {
        // Read before anything is awaited, so the record written at the end belongs to the user
        // who began the change.
        const QString uid = client->signedInUid();
        auto signingIn = client->reauthenticate(client->signedInEmail(), currentPassword);
        co_await std::move(signingIn);
        auto updating = client->updatePassword(newPassword);
        co_await std::move(updating);
        auto writing = client->mergeUserDocument(
            uid, { { QStringLiteral("needsToChangePassword"), false } });
        co_await std::move(writing);
    } catch (const firebase::FirebaseAuthException &e) {
        failure = e.message().isEmpty() ? kUnknownError : e.message();
    } catch (const std::exception &) {
        // A failed write of the record: the password is changed, the flag is not.
        const QString text = async::describeError(std::current_exception()).text;
        failure = text.isEmpty() ? kUnknownError : text;
        changePasswordModelLog().warning(QStringLiteral("Saving the password change failed: ") + failure);
    }
    *saving = false;
    // The flag is lowered before the notice and on failure too, so the user can try again.
    if (self)
        Q_EMIT self->savingChanged();
    if (!failure.isEmpty()) {
        showNotice(notices, failure);
        co_return;
    }
    showNotice(notices, kPasswordUpdated);
    if (self)
        Q_EMIT self->passwordUpdated();
}

} // namespace kestrane::authentication::login
