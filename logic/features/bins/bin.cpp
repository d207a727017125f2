#include "features/bins/bin.h"

#include "utils/hashing.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

namespace kestrane::bins
{

Bin Bin::fromJson(const QVariantMap &map)
{
    const utils::RecordReader r(QStringLiteral("Bin"), map);
    Bin b;
    b.id = r.requiredText(QStringLiteral("id"));
    b.name = r.requiredText(QStringLiteral("name"));
    b.description = r.requiredText(QStringLiteral("description"));
    b.thumbnailUrl = r.requiredText(QStringLiteral("thumbnailUrl"));
    b.createdAt = r.requiredDate(QStringLiteral("createdAt"));
    b.createdBy = r.requiredText(QStringLiteral("createdBy"));
    b.owners = r.requiredTextList(QStringLiteral("owners"));
    b.readers = r.requiredTextList(QStringLiteral("readers"));
    b.writers = r.requiredTextList(QStringLiteral("writers"));
    return b;
}

QVariantMap Bin::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("description"), description },
        { QStringLiteral("thumbnailUrl"), thumbnailUrl },
        { QStringLiteral("createdAt"), utils::dateText(createdAt) },
        { QStringLiteral("createdBy"), createdBy },
        { QStringLiteral("owners"), utils::listOfTexts(owners) },
        { QStringLiteral("readers"), utils::listOfTexts(readers) },
        { QStringLiteral("writers"), utils::listOfTexts(writers) } };
}

QString Bin::toString() const
{
    using utils::textOf;
    return utils::recordText("Bin(",
        { { "id", id }, { "name", name }, { "description", description },
            { "thumbnailUrl", thumbnailUrl }, { "createdAt", textOf(createdAt) },
            { "createdBy", createdBy }, { "owners", textOf(owners) },
            { "readers", textOf(readers) }, { "writers", textOf(writers) } },
        ")");
}

size_t qHash(const Bin &b, size_t seed)
{
    return utils::hashFields(seed, QStringLiteral("Bin"), b.id, b.name, b.description,
        b.thumbnailUrl, b.createdAt, b.createdBy, b.owners, b.readers, b.writers);
}

} // namespace kestrane::bins
