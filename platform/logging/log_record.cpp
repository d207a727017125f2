/*
 * Turns a captured exception into the strings a record keeps, so the exception object need not
 * outlive the call.
 */
#include "logging/log_record.h"

#include "async/error_text.h"

namespace kestrane::logging
{

LogError LogError::fromException(std::exception_ptr error)
{
    const async::ErrorDescription description = async::describeError(error);
    LogError result { description.typeName, description.text, QString() };
    if (error) {
        // An exception_ptr reveals its type only by being rethrown, and rethrowing a null one is
        // undefined, hence the check above. Other types simply leave the trace empty.
        try {
            std::rethrow_exception(error);
        } catch (const TracedError &traced) {
            result.stackTrace = traced.stackTrace();
        } catch (...) {
        }
    }
    return result;
}

} // namespace kestrane::logging
