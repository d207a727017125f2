#pragma once
// The password change of a signed-in user: re-authentication with the current password, the new
// password, and "needsToChangePassword" = false merged into the user's record, then the notice
// "Password updated". A failing step shows its error as a notice and stops the change.
//
// Made in QML, it takes the running application's account client; tests give theirs through the
// C++ constructor, or, in QML, an object implementing IAccountClient as "services".

#include "features/authentication/login/login_services.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::authentication
{
class ScaffoldMessenger;
}

namespace kestrane::authentication::login
{

extern const QString kPasswordUpdated;

class ChangePasswordModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QObject *services READ servicesObject WRITE setServicesObject NOTIFY servicesChanged)
public:
    explicit ChangePasswordModel(QObject *parent = nullptr);
    ChangePasswordModel(std::shared_ptr<IAccountClient> accounts, ScaffoldMessenger *messenger,
        QObject *parent = nullptr);

    void classBegin() override { }
    void componentComplete() override;

    bool saving() const { return *m_saving; }
    QObject *servicesObject() const { return m_services; }
    void setServicesObject(QObject *services);

    // The checked fields' values as typed. Starts nothing while a change is running.
    Q_INVOKABLE void save(const QString &currentPassword, const QString &newPassword);
    QCoro::Task<void> savePassword(QString currentPassword, QString newPassword);

Q_SIGNALS:
    void savingChanged();
    void servicesChanged();
    void passwordUpdated();

private:
    std::shared_ptr<IAccountClient> accounts() const;

    std::shared_ptr<IAccountClient> m_accounts;
    ScaffoldMessenger *m_messenger = nullptr;
    bool m_started = false;
    QPointer<QObject> m_services;
    std::shared_ptr<bool> m_saving = std::make_shared<bool>(false);
};

} // namespace kestrane::authentication::login
