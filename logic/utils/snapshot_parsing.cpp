#include "utils/snapshot_parsing.h"

#include "utils/loggers.h"
#include "utils/text_form.h"

namespace kestrane::utils
{

QVariantMap SnapshotParsing::withId(QVariantMap fields, const QString &id)
{
    fields.insert(QStringLiteral("id"), id);
    return fields;
}

void SnapshotParsing::logParseFailure(const QVariantMap &map, const std::exception &error)
{
    logWarning(kSnapshotParsingLogger,
        QStringLiteral("Failed to parse ") + textOf(map) + QStringLiteral(":\n")
            + QString::fromUtf8(error.what()));
}

} // namespace kestrane::utils
