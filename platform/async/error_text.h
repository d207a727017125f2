#pragma once
// Readable names and texts of exceptions, for log records and error reports.

#include <QString>

#include <exception>
#include <typeinfo>

namespace kestrane::async
{

// The demangled name of a type ("kestrane::state::ProviderNotFoundError").
QString typeName(const std::type_info &type);

template <typename T> QString typeName()
{
    return typeName(typeid(T));
}

struct ErrorDescription {
    QString typeName; // the dynamic type of the exception object
    QString text; // what() for std::exception, else empty
};

// Describes the exception in error. An empty error gives empty fields.
ErrorDescription describeError(std::exception_ptr error);

// The error for a log line: its text, or the name of its type when it has none.
QString errorText(std::exception_ptr error);
// The what() of a std::exception; "unknown error" for anything else.
QString errorMessage(std::exception_ptr error);

} // namespace kestrane::async
