#pragma once
// The main window woken up with a delegate over fake services, for the tests of the ways the
// program ends: the alert is the test's own fake; leaving the event loop is recorded, not done.

#include "app_delegate.h"
#include "application.h"
#include "main_window.h"
#include "testing/fakes.h"

#include "async/clock.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

namespace kestrane::test_support
{

// The environment variable that the sandbox sets.
inline constexpr const char *kSandboxVariable = "APP_SANDBOX_CONTAINER_ID";

template <typename Alert> class DelegateWindow
{
public:
    // The sandbox's container, or none outside the sandbox.
    explicit DelegateWindow(std::optional<QByteArray> sandboxContainer)
        : sandbox(kSandboxVariable, std::move(sandboxContainer))
        , alert(std::make_shared<Alert>())
        , application([this](int code) { exitCodes.push_back(code); })
        , delegate(services())
        , window(QRect(40, 40, 640, 400), application, {}) // no logic to run
    {
        application.setDelegate(&delegate);
        window.awakeFromNib();
    }

    ScopedEnvironment sandbox;
    async::FakeClock clock;
    std::shared_ptr<Alert> alert;
    std::vector<int> exitCodes;
    shell::Application application;
    shell::AppDelegate delegate;
    shell::MainWindow window;

private:
    shell::AppDelegate::Services services()
    {
        shell::AppDelegate::Services s;
        s.alert = alert;
        s.runningApplications = std::make_shared<FakeRunningApplications>();
        s.activities = std::make_shared<FakeActivityService>();
        s.clock = &clock;
        return s;
    }
};

} // namespace kestrane::test_support
