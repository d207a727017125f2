#pragma once
// What a person is told when a write of theirs fails. A refusal of the cloud (its rules, say, once
// a right was taken while the page was open) gets a notice that says so; any other failure the
// given text followed by the failure's own.

#include <QString>

#include <exception>

namespace kestrane::utils
{

// Whether the failure is the cloud's refusal (firebase::RemoteStatus::Refused).
bool isRefusal(const std::exception_ptr &error);

// `refused` for a refusal; otherwise `failed`, ": " and the failure's text.
QString writeFailureNotice(
    const std::exception_ptr &error, const QString &refused, const QString &failed);

} // namespace kestrane::utils
