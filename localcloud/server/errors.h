#pragma once
// The error answers of the Google REST services that kestrane-cloud stands in for.

#include "http_types.h"

#include <QString>

namespace kestrane::cloud
{

// The google.rpc status name of an HTTP status ("INVALID_ARGUMENT" for 400, ...).
QString rpcStatusName(int httpStatus);

// {"error": {"code": status, "message": message, "errors": [{"message", "domain": "global",
// "reason": "invalid"}], "status": <rpc status name>}}
Response googleError(int httpStatus, const QString &message);

} // namespace kestrane::cloud
