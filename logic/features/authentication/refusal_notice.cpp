/*
 * Awaits a write and turns a refusal into a snack bar of four seconds, while success and other
 * failures go back to the caller.
 */
#include "features/authentication/refusal_notice.h"

#include "features/authentication/scaffold_messenger.h"
#include "utils/write_failure.h"

#include <chrono>
#include <exception>

namespace kestrane::authentication
{

QCoro::Task<bool> tellIfRefused(
    QCoro::Task<void> write, QString notice, ScaffoldMessenger *messenger)
{
    std::exception_ptr failure;
    try {
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return false;
    // Rethrowing the kept pointer hands the caller the original exception, type included.
    if (!utils::isRefusal(failure))
        std::rethrow_exception(failure);
    (messenger ? *messenger : rootScaffoldMessengerKey())
        .showSnackBar(notice, std::chrono::seconds(4));
    co_return true;
}

} // namespace kestrane::authentication
