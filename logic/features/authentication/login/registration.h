#pragma once
// The registration of a newcomer: the account in the authentication service (which signs it in),
// the user's record "users/<uid>" (first name, last name, e-mail), the address-verification mail
// and the display name, in this order.
//
// A step that fails ends the attempt with its error. The account made before stays, so the next
// attempt for the same e-mail address goes on with the steps that are still missing for it (while
// that account is still the signed-in one) instead of asking for the address a second time.

#include "features/authentication/login/login_services.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace kestrane::authentication::login
{

class Registration
{
public:
    struct Form {
        QString firstName;
        QString lastName;
        QString email;
        QString password;
    };
    enum class Step { CreateAccount, WriteRecord, SendVerification, SetDisplayName, Done };

    explicit Registration(std::shared_ptr<IAccountClient> accounts);

    // Runs the steps that are left for the form's e-mail; throws the failing step's error. The
    // form's texts are taken as given (the page trims them).
    QCoro::Task<void> run(Form form);

    // The step the next run starts with for that address.
    Step nextStepFor(const QString &email) const;

private:
    struct Progress {
        QString uid;
        QString email;
        Step next = Step::CreateAccount;
    };

    std::shared_ptr<IAccountClient> m_accounts;
    // Shared with a run in progress, which may outlive a page that goes away meanwhile.
    std::shared_ptr<std::optional<Progress>> m_progress
        = std::make_shared<std::optional<Progress>>();
};

} // namespace kestrane::authentication::login
