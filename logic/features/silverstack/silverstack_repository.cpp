#include "features/silverstack/silverstack_repository.h"

#include "logging/logger.h"
#include "utils/loggers.h"

#include <QDir>

namespace kestrane::silverstack
{

SilverstackRepository::SilverstackRepository()
    : app::Placeholder(QStringLiteral("SilverstackRepository"))
{
    const QString root = QDir::homePath() + QStringLiteral("/Library/Application Support/Pomfort");
    if (!QDir(root).exists())
        utils::logger(utils::kSilverstackRepositoryLogger)
            .info(QStringLiteral("No Silverstack found"));
}

} // namespace kestrane::silverstack
