#pragma once
// The data manager's engine: follows the signed-in user and runs a syncer, an uploader and a
// downloader per project.

#include "app/placeholder.h"
#include "change_notifiers/current_company.h"
#include "features/authentication/auth_facade.h"
#include "features/jobs/jobs_repository.h"
#include "features/settings/local_settings_repository.h"
#include "features/silverstack/silverstack_repository.h"
#include "features/transfer/transfers_repository.h"
#include "http/http_client.h"
#include "repositories/firestore_sync_repository.h"
#include "repositories/projects_repository.h"
#include "state/change_notifier.h"

#include <memory>

namespace kestrane::transfer
{

class TransferManager : public state::ChangeNotifier, public app::Placeholder
{
    Q_OBJECT
public:
    TransferManager(authentication::IAuthFacade &authFacade, jobs::JobsRepository &jobs,
        TransfersRepository &transfers, repositories::ProjectsRepository &projects,
        std::unique_ptr<silverstack::SilverstackRepository> silverstack,
        std::unique_ptr<repositories::FireStoreSyncRepository> sync,
        std::unique_ptr<settings::LocalSettingsRepository> localSettings,
        change_notifiers::CurrentCompany &currentCompany, http::HttpClient http)
        : app::Placeholder(QStringLiteral("TransferManager"))
        , m_silverstack(std::move(silverstack))
        , m_sync(std::move(sync))
        , m_localSettings(std::move(localSettings))
        , m_http(std::move(http))
    {
    }

private:
    std::unique_ptr<silverstack::SilverstackRepository> m_silverstack;
    std::unique_ptr<repositories::FireStoreSyncRepository> m_sync;
    std::unique_ptr<settings::LocalSettingsRepository> m_localSettings;
    // The uploads' client, with the retry on reconnect.
    http::HttpClient m_http;
};

} // namespace kestrane::transfer
