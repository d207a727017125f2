#pragma once
// Where errors are reported besides the log. The cloud's crash reporter plugs in here.

#include "logging/log_record.h"

#include <functional>

namespace kestrane::app
{

using CrashReporter = std::function<void(const logging::LogError &error, bool fatal)>;

void setCrashReporter(CrashReporter reporter);
void reportCrash(const logging::LogError &error, bool fatal);

} // namespace kestrane::app
