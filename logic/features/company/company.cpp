#include "features/company/company.h"

#include "utils/hashing.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

namespace kestrane::company
{

Company Company::fromJson(const QVariantMap &map)
{
    const utils::RecordReader r(QStringLiteral("Company"), map);
    Company c;
    c.id = r.requiredText(QStringLiteral("id"));
    c.name = r.text(QStringLiteral("name"));
    c.logo = r.text(QStringLiteral("logo"));
    c.admins = r.textList(QStringLiteral("admins"));
    c.staff = r.textList(QStringLiteral("staff"));
    return c;
}

QVariantMap Company::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("logo"), logo }, { QStringLiteral("admins"), utils::listOfTexts(admins) },
        { QStringLiteral("staff"), utils::listOfTexts(staff) } };
}

QString Company::toString() const
{
    using utils::textOf;
    return utils::recordText("Company(",
        { { "id", id }, { "name", name }, { "logo", logo }, { "admins", textOf(admins) },
            { "staff", textOf(staff) } },
        ")");
}

size_t qHash(const Company &company, size_t seed)
{
    return utils::hashFields(
        seed, company.id, company.name, company.logo, company.admins, company.staff);
}

} // namespace kestrane::company
