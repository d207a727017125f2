#pragma once
// The server function "missing_files" ({"projectId"}): for a member of the project, the files of
// its "backup_files" that do not meet its backup configuration, sorted by name. A destination
// counts for a file when the file's "backupIds" name it, it is enabled and its "lastReport" is
// less than 365 days old; a file lacks backups when fewer destinations count than the project's
// backupState.backupConfig "minimalBackupCount" (3 when missing), or they lie in fewer distinct
// named locations than its "minimalLocationCount" (2 when missing). Files the backup agent writes
// about its own work are never listed, nor files on the project's ignore list ("backup_ignored",
// matched by "name" and "size", while "ignoredUntil" lies ahead). Each item holds "name", "size",
// "backupIds" as stored and "backupDestinations", the documents of the destinations that count
// (with "id"). A document that cannot be read is left out.

#include "functions.h"

#include "firebase/firestore/firestore.h"

namespace kestrane::cloud
{

void addBackupFunctions(Functions &functions, firebase::Firestore &db);

} // namespace kestrane::cloud
