/*
 * Ties each key of the stored backup state to a struct member in one table, which the record macro
 * takes together with the opening and closing text of the record's printed form.
 */
#include "features/vellix/backup_state_model.h"

#include "utils/record_fields.h"

namespace kestrane::vellix
{

namespace
{

using utils::field;
using utils::Required;
using S = BackupStateModel;

// Every key is required.
constexpr auto kStateFields = std::make_tuple(field("lastChecked", &S::lastChecked, Required),
    field("totalFiles", &S::totalFiles, Required),
    field("missingFiles", &S::missingFiles, Required),
    field("totalBytes", &S::totalBytes, Required),
    field("backupDestinations", &S::backupDestinations, Required),
    field("backupConfig", &S::backupConfig, Required));

} // namespace

KESTRANE_RECORD_FUNCTIONS(BackupStateModel, kStateFields, "BackupStateModel(", ")")

} // namespace kestrane::vellix
