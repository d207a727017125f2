#pragma once
// The result of every call of the second-factor REST client: the decoded answer of a successful
// call, or the error of a failed one. Service errors come back here; they are never raised.

#include "channels/method_channel.h"

#include <QJsonObject>

#include <optional>

namespace kestrane::authentication
{

struct ApiResponse {
    // True exactly when the service answered with status 200.
    bool success = false;
    std::optional<QJsonObject> body;
    // On failure: code "<numeric code>: <reason>" ("400: INVALID_PASSWORD"), message the error's
    // status; or the platform exception caught during the request.
    std::optional<channels::PlatformException> error;

    static ApiResponse ok(QJsonObject body) { return { true, std::move(body), std::nullopt }; }
    static ApiResponse failure(channels::PlatformException error)
    {
        return { false, std::nullopt, std::move(error) };
    }
    // The error's code text; empty for a success.
    QString errorCode() const { return error ? error->code() : QString(); }
};

} // namespace kestrane::authentication
