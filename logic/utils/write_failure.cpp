/*
 * Chooses the notice for a failed write by rethrowing the stored exception and looking at its type
 * and status.
 */
#include "utils/write_failure.h"

#include "async/error_text.h"
#include "firebase/core/remote_error.h"

namespace kestrane::utils
{

bool isRefusal(const std::exception_ptr &error)
{
    // std::rethrow_exception requires a non-null pointer.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const firebase::RemoteError &e) {
        return e.status() == firebase::RemoteStatus::Refused;
    } catch (...) {
        return false;
    }
}

QString writeFailureNotice(
    const std::exception_ptr &error, const QString &refused, const QString &failed)
{
    if (isRefusal(error))
        return refused;
    const QString text = async::describeError(error).text;
    // Without a description the notice ends after `failed`, with no dangling colon.
    return text.isEmpty() ? failed : failed + QStringLiteral(": ") + text;
}

} // namespace kestrane::utils
