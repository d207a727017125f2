/*
 * Ties the members of ApiToken to their document keys in one table, which the JSON macro uses, and
 * builds new tokens.
 */
#include "features/settings/api_token.h"

#include "utils/record_fields.h"
#include "utils/tokens.h"

namespace kestrane::settings
{

namespace
{

using utils::field;
using utils::Required;

// The keys are those of stored documents: renaming one here would leave existing documents without
// a required field.
constexpr auto kApiTokenFields = std::make_tuple(field("id", &ApiToken::id, Required),
    field("token", &ApiToken::token, Required),
    field("readPermission", &ApiToken::readPermission, Required),
    field("writePermission", &ApiToken::writePermission, Required));

} // namespace

ApiToken ApiToken::create()
{
    return ApiToken { QString(), utils::createTokenHex(), true, true };
}

KESTRANE_RECORD_JSON(ApiToken, kApiTokenFields)

} // namespace kestrane::settings
