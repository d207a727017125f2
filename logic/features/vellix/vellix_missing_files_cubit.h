#pragma once
// The files of one project that lack enough backups.

#include "app/placeholder.h"
#include "features/vellix/vellix_repository.h"

namespace kestrane::vellix
{

class VellixMissingFilesCubit : public app::Placeholder
{
public:
    explicit VellixMissingFilesCubit(QString projectId)
        : app::Placeholder(QStringLiteral("VellixMissingFilesCubit"))
        , m_projectId(std::move(projectId))
    {
    }
    const QString &projectId() const { return m_projectId; }

private:
    QString m_projectId;
};

} // namespace kestrane::vellix
