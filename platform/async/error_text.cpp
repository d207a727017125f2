/*
 * Turns exceptions into readable text by rethrowing them and catching them by type, with the C++
 * ABI functions supplying type names.
 */
#include "async/error_text.h"

#include <cstdlib>
#include <cxxabi.h>
#include <utility>

namespace kestrane::async
{

namespace
{

QString demangle(const char *name)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // Falls back to the raw name when demangling fails; the demangled buffer comes from malloc,
    // hence the free below.
    QString result = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return result;
}

} // namespace

QString typeName(const std::type_info &type)
{
    return demangle(type.name());
}

ErrorDescription describeError(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // typeid on the reference gives the dynamic type, not std::exception.
        return { typeName(typeid(e)), QString::fromUtf8(e.what()) };
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        return { type ? typeName(*type) : QStringLiteral("unknown"), QString() };
    }
}

QString errorText(std::exception_ptr error)
{
    const ErrorDescription d = describeError(std::move(error));
    // A std::runtime_error with an empty message gives "std::runtime_error".
    return d.text.isEmpty() ? d.typeName : d.text;
}

QString errorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace kestrane::async
