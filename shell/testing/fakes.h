#pragma once
// Fakes of the shell's system services for tests: alerts, the list of running applications,
// process activities and the updater.

#include "alert.h"
#include "embedding/platform_services.h"
#include "process_activity.h"
#include "running_applications.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace kestrane::test_support
{

// Records the alerts it is asked to show and answers with a set button.
class FakeAlert final : public shell::IAlert
{
public:
    int runModal(const shell::AlertContent &content) override
    {
        shown.push_back(content);
        return answer;
    }
    bool isRunningModal() const override { return modal; }

    std::vector<shell::AlertContent> shown;
    int answer = shell::kAlertFirstButtonReturn;
    bool modal = false; // as if another alert were open
};

// A fixed list of running applications that records termination requests; the applications
// stay in the list (as an uploader would that ignores the request) unless removed.
class FakeRunningApplications final : public shell::IRunningApplications
{
public:
    QList<shell::RunningApplication> runningApplications() override
    {
        ++listed;
        return applications;
    }
    bool terminate(const shell::RunningApplication &application) override
    {
        terminated.push_back(application.processId);
        return true;
    }

    QList<shell::RunningApplication> applications;
    int listed = 0;
    std::vector<qint64> terminated;
};

class FakeActivityService final : public shell::IActivityService
{
public:
    struct FakeActivity final : shell::Activity {
        explicit FakeActivity(int &live)
            : live(live)
        {
            ++live;
        }
        ~FakeActivity() override { --live; }
        QString mechanism() const override { return QStringLiteral("fake"); }
        int &live;
    };

    std::unique_ptr<shell::Activity> beginActivity(
        std::uint64_t options, const QString &reason) override
    {
        begun.push_back({ options, reason });
        if (!available)
            return nullptr;
        return std::make_unique<FakeActivity>(liveActivities);
    }

    struct Begun {
        std::uint64_t options;
        QString reason;
    };
    std::vector<Begun> begun;
    bool available = true;
    int liveActivities = 0;
};

class FakeUpdateService final : public embedding::IUpdateService
{
public:
    void setFeedUrl(const QString &) override { }
    void setAllowedChannels(const QStringList &channels) override { allowed = channels; }
    QStringList allowedChannels() const override { return allowed; }
    int addEventHandler(EventHandler) override { return 1; }
    void removeEventHandler(int) override { }
    void checkForUpdates() override { ++checks; }

    QStringList allowed;
    int checks = 0;
};

// Sets (or with no value, removes) an environment variable for the lifetime of the object.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, std::optional<QByteArray> value)
        : m_name(name)
        , m_previous(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~ScopedEnvironment() { set(m_previous); }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    // Another value (none: removed) until the object goes.
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    std::optional<QByteArray> m_previous;
};

} // namespace kestrane::test_support
