#pragma once
// A JSON object read from bytes (a body, a file, a token's part).

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace kestrane::http
{

// The object the bytes hold; none when they are not JSON or hold another kind of value.
std::optional<QJsonObject> jsonObjectOf(const QByteArray &bytes);

} // namespace kestrane::http
