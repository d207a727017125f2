#pragma once
// An API token of a project: a document of "projects/<id>/apiTokens".

#include <QString>
#include <QVariantMap>

namespace kestrane::settings
{

struct ApiToken {
    QString id; // the document id
    QString token;
    bool readPermission = false;
    bool writePermission = false;

    // A new token: no id yet, 64 lower-case hexadecimal digits, both permissions.
    static ApiToken create();
    // Throws utils::RecordReadError naming "ApiToken" and the key.
    static ApiToken fromJson(const QVariantMap &map);
    // "id", "token", "readPermission", "writePermission".
    QVariantMap toJson() const;
    bool operator==(const ApiToken &) const = default;
};

} // namespace kestrane::settings
