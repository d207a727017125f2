#include "features/settings/api_token.h"

#include "utils/record_reader.h"
#include "utils/tokens.h"

namespace kestrane::settings
{

ApiToken ApiToken::create()
{
    return ApiToken { QString(), utils::createTokenHex(), true, true };
}

ApiToken ApiToken::fromJson(const QVariantMap &map)
{
    const utils::RecordReader r(QStringLiteral("ApiToken"), map);
    ApiToken token;
    token.id = r.requiredText(QStringLiteral("id"));
    token.token = r.requiredText(QStringLiteral("token"));
    token.readPermission = r.requiredFlag(QStringLiteral("readPermission"));
    token.writePermission = r.requiredFlag(QStringLiteral("writePermission"));
    return token;
}

QVariantMap ApiToken::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("token"), token },
        { QStringLiteral("readPermission"), readPermission },
        { QStringLiteral("writePermission"), writePermission } };
}

} // namespace kestrane::settings
