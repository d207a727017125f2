/*
 * Parses bytes and hands out the result only when the top-level value is an object: {} passes,
 * while [] and empty input give nullopt.
 */
#include "http/json_object.h"

#include <QJsonDocument>

namespace kestrane::http
{

std::optional<QJsonObject> jsonObjectOf(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace kestrane::http
