#pragma once
// The face of the demo sign-up badge: signs the demo account out and opens the registration.

#include "features/navigation/navigator.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::demo
{

class SignUpBadgeModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // A test's object implementing navigation::INavigator and navigation::ISignOut.
    Q_PROPERTY(QObject *services READ servicesObject WRITE setServicesObject NOTIFY servicesChanged)

public:
    struct Sources {
        std::shared_ptr<navigation::INavigator> navigator;
        std::shared_ptr<navigation::ISignOut> signOut;
    };

    explicit SignUpBadgeModel(QObject *parent = nullptr);
    SignUpBadgeModel(Sources sources, QObject *parent = nullptr);

    void classBegin() override { }
    void componentComplete() override;

    QObject *servicesObject() const { return m_services; }
    void setServicesObject(QObject *services);

    // A tap: signs out and waits for it, then goes to the route "signUp" (started here; errors
    // go to the error guard).
    Q_INVOKABLE void signUp();
    QCoro::Task<void> signUpSteps();

Q_SIGNALS:
    void servicesChanged();

private:
    Sources sources() const;

    Sources m_sources;
    bool m_started = false;
    QPointer<QObject> m_services;
};

} // namespace kestrane::demo
