/*
 * Ties each stored key to its Bin member in one table, from which the record macro makes the
 * type's functions.
 */
#include "features/bins/bin.h"

#include "utils/record_fields.h"

namespace kestrane::bins
{

namespace
{

using utils::field;
using utils::Required;

// Every key required.
constexpr auto kBinFields = std::make_tuple(field("id", &Bin::id, Required),
    field("name", &Bin::name, Required), field("description", &Bin::description, Required),
    field("thumbnailUrl", &Bin::thumbnailUrl, Required),
    field("createdAt", &Bin::createdAt, Required), field("createdBy", &Bin::createdBy, Required),
    field("owners", &Bin::owners, Required), field("readers", &Bin::readers, Required),
    field("writers", &Bin::writers, Required));

} // namespace

// A member added to Bin needs a row in the table too; operator== alone would pick it up by itself.
KESTRANE_RECORD_FUNCTIONS(Bin, kBinFields, "Bin(", ")")

} // namespace kestrane::bins
