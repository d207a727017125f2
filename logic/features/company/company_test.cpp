/*
 * Checks how a Company is read from a document's map, printed, compared and hashed. One complete
 * map is the common starting point, and the failing and unequal variants change a single key of
 * it, so a broken case points at that key.
 */
#include "features/company/company.h"

#include "utils/testing/record_testing.h"

#include <gtest/gtest.h>

namespace kestrane::company
{
namespace
{

using test_support::null;
using test_support::with;

// Each field has a value that differs from its default, and admins has two entries so that their
// order can be swapped.
QVariantMap companyMap()
{
    return { { QStringLiteral("id"), QStringLiteral("c1") },
        { QStringLiteral("name"), QStringLiteral("Acme Films") },
        { QStringLiteral("logo"), QStringLiteral("logo.png") },
        { QStringLiteral("admins"), QVariantList { QStringLiteral("u1"), QStringLiteral("u2") } },
        { QStringLiteral("staff"), QVariantList { QStringLiteral("u3") } } };
}

TEST(CompanyTest, ReadsADocument)
{
    const Company c = Company::fromJson(companyMap());
    EXPECT_EQ(c.id, u"c1");
    EXPECT_EQ(c.name, u"Acme Films");
    EXPECT_EQ(c.admins, (QStringList { QStringLiteral("u1"), QStringLiteral("u2") }));
    EXPECT_TRUE(test_support::readsBack(Company::fromJson, c));
    EXPECT_EQ(c.toString(),
        u"Company(id: c1, name: Acme Films, logo: logo.png, admins: [u1, u2], "
        u"staff: [u3])");
}

// A key that is absent (logo, admins) and one that is null (staff) both read as an empty text or
// list. The id is given because reading fails without it.
TEST(CompanyTest, OnlyANameReadsWithDefaults)
{
    const Company c = Company::fromJson({ { QStringLiteral("id"), QStringLiteral("doc") },
        { QStringLiteral("name"), QStringLiteral("N") }, { QStringLiteral("staff"), null() } });
    EXPECT_EQ(c, (Company { QStringLiteral("doc"), QStringLiteral("N"), {}, {}, {} }));
}

// Each row gives a label, the broken map, and the record and key that the failure must name. One
// number among the admins fails the whole list; it is neither skipped nor turned into text.
TEST(CompanyTest, EachFailingKeyIsNamed)
{
    test_support::expectEachFails(Company::fromJson,
        {
            { "no id", test_support::without(companyMap(), "id"), "Company", "id" },
            { "null id", with(companyMap(), "id", null()), "Company", "id" },
            { "number as name", with(companyMap(), "name", 1), "Company", "name" },
            { "number among admins",
                with(companyMap(), "admins", QVariantList { QStringLiteral("u1"), 2 }), "Company",
                "admins" },
            { "text as staff", with(companyMap(), "staff", QStringLiteral("u3")), "Company",
                "staff" },
        });
}

// The lists [u1, u2] and [u2, u1] hold the same ids yet make unequal companies. Hashes are
// compared just for equal records, since unequal ones may collide.
TEST(CompanyTest, ListsCompareInOrder)
{
    const Company a = Company::fromJson(companyMap());
    const Company b = Company::fromJson(
        with(companyMap(), "admins", QVariantList { QStringLiteral("u2"), QStringLiteral("u1") }));
    EXPECT_NE(a, b);
    EXPECT_EQ(qHash(a), qHash(Company::fromJson(companyMap())));
}

} // namespace
} // namespace kestrane::company
