#pragma once
// The face of the demo sign-up badge: signs the demo account out and opens the registration.
//
// The composition root makes it with its navigator and session; tests hand in theirs.

#include "features/navigation/navigator.h"
#include "utils/qml/screen_model.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::demo
{

class SignUpBadgeModel : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL

public:
    struct Sources {
        std::shared_ptr<navigation::INavigator> navigator;
        std::shared_ptr<navigation::ISignOut> signOut;
    };

    explicit SignUpBadgeModel(Sources sources, QObject *parent = nullptr);

    // A tap: signs out and waits for it, then goes to the route "signUp" (started here; errors
    // go to the error guard).
    Q_INVOKABLE void signUp();
    QCoro::Task<void> signUpSteps();

private:
    Sources m_sources;
};

} // namespace kestrane::demo
