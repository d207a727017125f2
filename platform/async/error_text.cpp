#include "async/error_text.h"

#include <cstdlib>
#include <cxxabi.h>

namespace kestrane::async
{

namespace
{

QString demangle(const char *name)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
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
        return { typeName(typeid(e)), QString::fromUtf8(e.what()) };
    } catch (...) {
        const std::type_info *type = abi::__cxa_current_exception_type();
        return { type ? typeName(*type) : QStringLiteral("unknown"), QString() };
    }
}

} // namespace kestrane::async
