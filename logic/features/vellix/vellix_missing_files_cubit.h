#pragma once
// The files of one project that lack enough backups, as the server lists them once, and the
// ignore list they can be put on.

#include "features/vellix/vellix_repository.h"
#include "features/vellix/vellix_state.h"
#include "state/subscribed_cubit.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>

namespace kestrane::vellix
{

class VellixMissingFilesCubit : public state::SubscribedCubit<VellixMissingFilesState>
{
    Q_OBJECT
public:
    // Loads at once from the repository (the route gives a new VellixRepository); the list is
    // not fetched again. A refusal of the server gives noAccess. Without a repository it stays
    // initial and ignores nothing.
    VellixMissingFilesCubit(QString projectId, std::unique_ptr<IVellixRepository> repository);
    ~VellixMissingFilesCubit() override;

    const QString &projectId() const { return m_projectId; }

    // Hands the ignore keys to the repository for the project; ends when every commit has ended
    // and throws the first failure of them.
    QCoro::Task<void> ignoreFiles(QStringList keys);

private:
    QString m_projectId;
    std::unique_ptr<IVellixRepository> m_repository;
};

} // namespace kestrane::vellix
