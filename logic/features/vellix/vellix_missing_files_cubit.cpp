#include "features/vellix/vellix_missing_files_cubit.h"

#include "async/uncaught_error.h"
#include "firebase/core/remote_error.h"

namespace kestrane::vellix
{

VellixMissingFilesCubit::VellixMissingFilesCubit(
    QString projectId, std::unique_ptr<IVellixRepository> repository)
    : state::SubscribedCubit<VellixMissingFilesState>(VellixMissingFilesState::initial())
    , m_projectId(std::move(projectId))
    , m_repository(std::move(repository))
{
    if (!m_repository)
        return;
    // A refusal of the server says that the user has no access to the list. Any other failed
    // call or an unreadable item reaches the uncaught-error handler; the state stays.
    follow(m_repository->missingFiles(m_projectId)
               .listen(
                   [this](const QList<FileInfo> &files) {
                       emit(VellixMissingFilesState::loaded(files));
                   },
                   [this](std::exception_ptr error) {
                       try {
                           std::rethrow_exception(error);
                       } catch (const firebase::RemoteError &e) {
                           if (e.status() == firebase::RemoteStatus::Refused) {
                               emit(VellixMissingFilesState::noAccess());
                               return;
                           }
                       } catch (...) {
                       }
                       async::reportUncaughtError(error);
                   }));
}

VellixMissingFilesCubit::~VellixMissingFilesCubit()
{
    unfollow();
}

QCoro::Task<void> VellixMissingFilesCubit::ignoreFiles(QStringList keys)
{
    if (!m_repository)
        return []() -> QCoro::Task<void> { co_return; }();
    return m_repository->ignoreFiles(m_projectId, std::move(keys));
}

} // namespace kestrane::vellix
