/*
 * One table pairs the keys of a company document with the members of Company, and the record
 * functions are generated from it.
 */
#include "features/company/company.h"

#include "utils/record_fields.h"

namespace kestrane::company
{

namespace
{

using utils::field;

constexpr auto kCompanyFields = std::make_tuple(field("id", &Company::id, utils::Required),
    field("name", &Company::name), field("logo", &Company::logo), field("admins", &Company::admins),
    field("staff", &Company::staff));

} // namespace

KESTRANE_RECORD_FUNCTIONS(Company, kCompanyFields, "Company(", ")")

} // namespace kestrane::company
