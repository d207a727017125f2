#pragma once
// The password change of a signed-in user: re-authentication with the current password, the new
// password, and "needsToChangePassword" = false merged into the user's record, then the notice
// "Password updated". A failing step shows its error as a notice and stops the change.
//
// The composition root makes it with the application's account client; tests hand in theirs.

#include "features/authentication/login/login_services.h"
#include "utils/qml/screen_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::authentication
{
class ScaffoldMessenger;
}

namespace kestrane::authentication::login
{

extern const QString kPasswordUpdated;

class ChangePasswordModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    // messenger: null for the root messenger.
    ChangePasswordModel(std::shared_ptr<IAccountClient> accounts, ScaffoldMessenger *messenger,
        QObject *parent = nullptr);

    bool saving() const { return *m_saving; }

    // The checked fields' values as typed. Starts nothing while a change is running.
    Q_INVOKABLE void save(const QString &currentPassword, const QString &newPassword);
    QCoro::Task<void> savePassword(QString currentPassword, QString newPassword);

Q_SIGNALS:
    void savingChanged();
    void passwordUpdated();

private:
    std::shared_ptr<IAccountClient> m_accounts;
    ScaffoldMessenger *m_messenger = nullptr;
    std::shared_ptr<bool> m_saving = std::make_shared<bool>(false);
};

} // namespace kestrane::authentication::login
