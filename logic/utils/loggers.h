/*
 * Gives the callers constants for the logger names and two functions that take them, so that a
 * name is spelled in one place. A constant is passed to logger for the logger itself, or to
 * logWarning when one warning is all that is needed. Both take a plain C string, so a text outside
 * this list compiles as well.
 */
#pragma once
// The named loggers of the application logic, in one place: the name is the second field of every
// record a logger writes.

#include <QString>

namespace kestrane::logging
{
// Declared only, which is enough to pass the reference around; code that calls methods on the
// result of logger must include logging/logger.h itself.
class Logger;
}

namespace kestrane::utils
{

// Being inline, each constant is one object for the whole program, however many sources include
// it. The texts are read as Latin-1, so a new one must keep to those characters. Each text here is
// different, which lets a record be traced back to one constant.
inline constexpr const char *kAddProjectPageLogger = "AddProjectPage";
inline constexpr const char *kAppLogger = "App";
inline constexpr const char *kBinsCubitLogger = "BinsCubit";
inline constexpr const char *kChangePasswordLogger = "ChangePassword";
inline constexpr const char *kClipDetailLogger = "ClipDetail";
inline constexpr const char *kClipWithDetailsLogger = "ClipWithDetails";
inline constexpr const char *kClipsCubitLogger = "ClipsCubit";
inline constexpr const char *kClipsPageLogger = "ClipsPage";
inline constexpr const char *kClipsRepositoryLogger = "ClipsRepository";
inline constexpr const char *kColourlabImporterLogger = "ColourlabImporter";
inline constexpr const char *kCurrentProjectLogger = "CurrentProject";
inline constexpr const char *kDatabaseRepositoryLogger = "DatabaseRepository";
inline constexpr const char *kDioConnectivityRequestRetrierLogger = "DioConnectivityRequestRetrier";
inline constexpr const char *kDownloadClipLogger = "DownloadClip";
inline constexpr const char *kDownloaderLogger = "Downloader";
inline constexpr const char *kGCloudApiClientLogger = "GCloudApiClient";
inline constexpr const char *kHelpPageLogger = "HelpPage";
inline constexpr const char *kIAuthFacadeLogger = "IAuthFacade";
inline constexpr const char *kIJobsRepositoryLogger = "IJobsRepository";
inline constexpr const char *kIKestraneDbLogger = "IKestraneDb";
inline constexpr const char *kInviteUserDialogLogger = "InviteUserDialog";
inline constexpr const char *kIProjectsRepositoryLogger = "IProjectsRepository";
inline constexpr const char *kJobsCubitLogger = "JobsCubit";
inline constexpr const char *kLoginCubitLogger = "LoginCubit";
inline constexpr const char *kLoginPageLogger = "LoginPage";
// Lower case, unlike the other names; a search of the log that minds case has to use it so.
inline constexpr const char *kMainLogger = "main";
inline constexpr const char *kMessageLookupLogger = "MessageLookup";
inline constexpr const char *kMfaSettingsCubitLogger = "MfaSettingsCubit";
inline constexpr const char *kNavigationDrawerLogger = "NavigationDrawer";
inline constexpr const char *kNetworkInformationMonitorLogger = "NetworkInformationMonitor";
inline constexpr const char *kPolicyDialogLogger = "PolicyDialog";
inline constexpr const char *kProjectStatisticsPageLogger = "ProjectStatisticsPage";
inline constexpr const char *kProjectsCubitLogger = "ProjectsCubit";
inline constexpr const char *kReportsCubitLogger = "ReportsCubit";
inline constexpr const char *kRetryOnConnectionChangeInterceptorLogger
    = "RetryOnConnectionChangeInterceptor";
inline constexpr const char *kSettingsCubitLogger = "SettingsCubit";
inline constexpr const char *kSilverstackProjectSyncerLogger = "SilverstackProjectSyncer";
inline constexpr const char *kSilverstackRepositoryLogger = "ISilverstackRepository";
// The one name with a space in it, which matters to anything that splits records at blanks.
inline constexpr const char *kSilverstackTranslateLogger = "Silverstack Translate";
inline constexpr const char *kSnapshotParsingLogger = "SnapshotParsing";
inline constexpr const char *kThumbnailCacheLogger = "ThumbnailCache";
inline constexpr const char *kTransferManagerLogger = "TransferManager";
inline constexpr const char *kTransfersCubitLogger = "TransfersCubit";
inline constexpr const char *kTransfersRepositoryLogger = "TransfersRepository";
inline constexpr const char *kUploaderLogger = "Uploader";
inline constexpr const char *kUrlLauncherLogger = "UrlLauncher";
inline constexpr const char *kUserSettingsLogger = "UserSettings";
inline constexpr const char *kVellixMissingFilesPageLogger = "VellixMissingFilesPage";
inline constexpr const char *kUsersCubitLogger = "UsersCubit";

// The logger of that name.
logging::Logger &logger(const char *name);

// Writes one warning record on the named logger.
void logWarning(const char *logger, const QString &message);

} // namespace kestrane::utils
