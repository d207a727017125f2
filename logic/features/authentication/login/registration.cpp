/*
 * Runs a newcomer's registration as a chain of steps and remembers after each one where to go on,
 * so a later run for the same address resumes at the step that failed. Within a run, control falls
 * from one `if` to the next. The progress is kept in a shared optional whose uid ties it to the
 * signed-in account.
 */
#include "features/authentication/login/registration.h"

#include "logging/logger.h"
#include "utils/loggers.h"

namespace kestrane::authentication::login
{
namespace
{

logging::Logger &registrationLog()
{
    return utils::logger(utils::kLoginPageLogger);
}

} // namespace

Registration::Registration(std::shared_ptr<IAccountClient> accounts)
    : m_accounts(std::move(accounts))
{
}

// Progress counts only for exactly the same address and while its account is the signed-in one.
// Done maps back to CreateAccount, so a run after a finished registration starts from the
// beginning.
Registration::Step Registration::nextStepFor(const QString &email) const
{
    const std::optional<Progress> &progress = *m_progress;
    if (!progress || progress->email != email || !m_accounts
        || m_accounts->signedInUid() != progress->uid)
        return Step::CreateAccount;
    return progress->next == Step::Done ? Step::CreateAccount : progress->next;
}

QCoro::Task<void> Registration::run(Form form)
{
    // These copies live in the coroutine's frame, so the run doesn't touch this object after its
    // first suspension.
    const std::shared_ptr<IAccountClient> accounts = m_accounts;
    const std::shared_ptr<std::optional<Progress>> progress = m_progress;
    if (!accounts)
        throw std::runtime_error("Accounts cannot be created from this build");

    // Every local of the frame is declared before the first suspension (GCC 12 loses locals
    // that are first initialised after one).
    Step step = nextStepFor(form.email);
    // A step other than CreateAccount means that nextStepFor() found progress, so the optional
    // holds a value here.
    QString uid = step == Step::CreateAccount ? QString() : (*progress)->uid;
    if (step == Step::CreateAccount) {
        // Dropped before the attempt, so that a failed creation leaves no progress of an earlier
        // account behind.
        progress->reset();
        auto creating = accounts->createUser(form.email, form.password);
        uid = co_await std::move(creating);
        *progress = Progress { uid, form.email, Step::WriteRecord };
        step = Step::WriteRecord;
    }
    if (step == Step::WriteRecord) {
        const QVariantMap record { { QStringLiteral("firstName"), form.firstName },
            { QStringLiteral("lastName"), form.lastName },
            { QStringLiteral("email"), form.email } };
        // `next` moves on only after the await: if the write throws, it stays at WriteRecord and
        // the next run repeats the write for the same uid without creating an account.
        auto writing = accounts->mergeUserDocument(uid, record);
        co_await std::move(writing);
        (*progress)->next = step = Step::SendVerification;
    }
    if (step == Step::SendVerification) {
        auto sending = accounts->sendEmailVerification();
        co_await std::move(sending);
        registrationLog().info(QStringLiteral("Verification sent"));
        (*progress)->next = step = Step::SetDisplayName;
    }
    if (step == Step::SetDisplayName) {
        auto naming
            = accounts->updateDisplayName(form.firstName + QLatin1Char(' ') + form.lastName);
        co_await std::move(naming);
        (*progress)->next = Step::Done;
    }
}

} // namespace kestrane::authentication::login
