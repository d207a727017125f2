#pragma once
// Where errors of asynchronous work end up.
//
// An exception that nobody can catch any more - one left by a detached task, a timer callback, a
// stream listener's callback, or an error event on a stream whose listener has no error callback -
// is handed to the process-wide uncaught-error handler. The application's error guard installs the
// handler that logs and reports such errors; without one the error is printed to stderr. The
// handler runs on the thread where the error happened and must not throw.

#include <exception>
#include <functional>

namespace kestrane::async
{

using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

// Installs handler (an empty one restores the default) and returns the previous one.
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

// Passes error to the installed handler. A handler that throws is ignored.
void reportUncaughtError(std::exception_ptr error) noexcept;

// Runs f; an exception that leaves it is reported instead of propagating.
template <typename F> void invokeGuarded(F &&f) noexcept
{
    try {
        f();
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

} // namespace kestrane::async
