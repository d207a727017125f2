#pragma once
// How far this machine has received one shooting day's proxy files (computed, not stored).

#include "utils/text_form.h"

#include <QString>

#include <optional>

namespace kestrane::transfer
{

struct TransferOverview {
    std::optional<QString> rootDirectory;
    qint64 fileCount = 0; // the project's proxy files of this day
    qint64 completedCount = 0; // those this machine has completed

    bool operator==(const TransferOverview &) const = default;
    QString toString() const
    {
        return QStringLiteral("TransferOverview{rootDirectory: ") + utils::textOf(rootDirectory)
            + QStringLiteral(", fileCount: ") + QString::number(fileCount)
            + QStringLiteral(", completedCount: ") + QString::number(completedCount)
            + QLatin1Char('}');
    }
};

} // namespace kestrane::transfer
