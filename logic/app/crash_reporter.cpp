#include "app/crash_reporter.h"

namespace kestrane::app
{
namespace
{
CrashReporter &reporter()
{
    static CrashReporter r;
    return r;
}
} // namespace

void setCrashReporter(CrashReporter r)
{
    reporter() = std::move(r);
}

void reportCrash(const logging::LogError &error, bool fatal)
{
    if (reporter())
        reporter()(error, fatal);
}

} // namespace kestrane::app
