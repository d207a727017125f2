/*
 * Follows the current project and keeps one state with its transfer machines, files and daily
 * overviews. A project change leads through onProject to getTransfers, which subscribes to the
 * repository's streams, and to requestAccess, which registers this machine on macOS. Each stream
 * stores its list in a member and emits the state anew from all of them. m_projectId names the
 * project being followed and decides whether a change needs new subscriptions. enableMachine works
 * beside the streams: it switches a machine and hands it the files it has not completed.
 */
#include "features/transfer/transfers_cubit.h"

#include "async/error_text.h"
#include "async/tasks.h"
#include "kestrane_version.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/system_uuid.h"

#include <QHostInfo>
#include <QSet>

namespace kestrane::transfer
{
namespace
{

logging::Logger &transfersCubitLog()
{
    return utils::logger(utils::kTransfersCubitLogger);
}

bool holds(const projects::Project &project, users::Permission permission)
{
    return project.permissions.contains(permission);
}

} // namespace

QString machineNameOf(const QString &hostName)
{
    QString name = hostName;
    // The 6 is the length of ".local", so "Studio-Mac.local" becomes "Studio Mac".
    if (name.endsWith(QStringLiteral(".local")))
        name.chop(6);
    return name.replace(QLatin1Char('-'), QLatin1Char(' '));
}

TransfersCubit::TransfersCubit(change_notifiers::CurrentProject &currentProject,
    change_notifiers::CurrentUser &currentUser, ITransfersRepository &transfers, Options options)
    : state::Cubit<TransfersState>(TransfersState::initial())
    , m_currentProject(currentProject)
    , m_currentUser(currentUser)
    , m_transfers(transfers)
    , m_options(std::move(options))
{
    m_projectConnection = connect(&m_currentProject, &state::ChangeNotifier::changed, this,
        [this] { onProject(); });
    // The signal reports only later changes, so a project that is already open has to be picked up
    // here.
    onProject();
}

TransfersCubit::~TransfersCubit()
{
    close();
}

void TransfersCubit::close()
{
    disconnect(m_projectConnection);
    // The stream callbacks capture this, so they are cancelled before the base class closes and
    // before the members go away.
    cancelSubscriptions();
    state::Cubit<TransfersState>::close();
}

QString TransfersCubit::machineId() const
{
    return m_options.machineId ? m_options.machineId() : utils::getSystemUUID();
}

void TransfersCubit::cancelSubscriptions()
{
    for (async::Subscription &s : m_subscriptions)
        s.cancel();
    m_subscriptions.clear();
}

void TransfersCubit::onProject()
{
    if (isClosed())
        return;
    const projects::Project &project = m_currentProject.project();
    // With no project open the streams stop but nothing is emitted, so the last state stays.
    // Clearing the id makes the same project load afresh when it is opened again.
    if (project.id.isEmpty()) {
        cancelSubscriptions();
        m_projectId.clear();
        return;
    }
    // Checked before the ids are compared, so that losing the permission takes effect even while
    // the project stays the same.
    if (!holds(project, users::Permission::transfers)) {
        // Without the permission nothing of the project stays on screen.
        if (!m_projectId.isEmpty() || !state().is<TransfersState::Initial>()) {
            cancelSubscriptions();
            m_projectId.clear();
            m_machines.clear();
            m_files.clear();
            m_machineFiles.clear();
            m_overviews.clear();
            emit(TransfersState::initial());
        }
        return;
    }
    // Other changes to the followed project leave its subscriptions running. The id is set first
    // because both calls below read it.
    if (project.id != m_projectId) {
        m_projectId = project.id;
        getTransfers();
        requestAccess();
    }
}

void TransfersCubit::emitLoaded()
{
    // Runs whenever one stream delivers, so the first loaded state may hold empty lists for
    // streams that have not answered yet.
    emit(TransfersState::loaded(m_machines, m_files, m_overviews));
}

void TransfersCubit::getTransfers()
{
    emit(TransfersState::loading());
    // The old streams are cancelled before the lists are emptied, so that files of the previous
    // project do not fill them again.
    cancelSubscriptions();
    m_machines.clear();
    m_files.clear();
    m_machineFiles.clear();
    m_overviews.clear();
    const QString projectId = m_projectId;
    // Builds an error handler for one stream. It only logs, so the other streams and the last
    // state remain; an error without text is logged by its type name.
    auto failed = [](const char *what) {
        return [what](std::exception_ptr error) {
            const async::ErrorDescription d = async::describeError(error);
            transfersCubitLog().severe(QStringLiteral("Cannot read the ") + QLatin1String(what)
                + QStringLiteral(": ") + (d.text.isEmpty() ? d.typeName : d.text));
        };
    };
    m_subscriptions.push_back(m_transfers.transferMachines(projectId).listen(
        [this](const QList<TransferMachine> &machines) {
            m_machines = machines;
            emitLoaded();
        },
        failed("transfer machines")));
    m_subscriptions.push_back(m_transfers.allFiles(projectId).listen(
        [this](const QList<TransferFile> &files) {
            m_files = files;
            // The overviews need both file lists and either stream may answer first, so both
            // callbacks compute them again.
            m_overviews = transferOverviews(m_files, m_machineFiles);
            emitLoaded();
        },
        failed("project's transfer files")));
    // On other platforms m_machineFiles stays empty, so the overviews there are computed without
    // any files of this machine.
    if (m_options.isMacOS) {
        m_subscriptions.push_back(
            m_transfers.filesOfMachine(projectId, m_currentUser.value().id, machineId())
                .listen(
                    [this](const QList<TransferFile> &files) {
                        m_machineFiles = files;
                        m_overviews = transferOverviews(m_files, m_machineFiles);
                        emitLoaded();
                    },
                    failed("machine's transfer files")));
    }
}

void TransfersCubit::requestAccess()
{
    const users::UserInfo &user = m_currentUser.value();
    if (!m_options.isMacOS || user.id.isEmpty())
        return;
    if (!holds(m_currentProject.project(), users::Permission::transfers))
        return;
    TransferMachineFields fields;
    fields.userId = user.id;
    fields.userName = user.firstName + QLatin1Char(' ') + user.lastName;
    fields.machineId = machineId();
    fields.machineName
        = machineNameOf(m_options.hostName ? m_options.hostName() : QHostInfo::localHostName());
    // Registering only asks for access: the record is switched off, and enableMachine is the call
    // that turns a machine on.
    fields.enabled = false;
    fields.role = TransferRole::editor;
    fields.appVersion = m_options.appVersion.isEmpty() ? QStringLiteral(KESTRANE_VERSION)
                                                       : m_options.appVersion;
    fields.lastOnline = utils::DateTime::nowUtc();
    // Nothing waits for the registration, so onProject returns without its result.
    async::startDetached(m_transfers.registerMachine(m_projectId, TransferMachine(fields)));
}

// The machine is taken by value because the coroutine uses it after suspending, when the caller's
// object may be gone.
QCoro::Task<void> TransfersCubit::enableMachine(TransferMachine machine, bool enabled)
{
    // The project followed, the same for the switch and for the files it lists.
    const QString projectId = m_projectId;
    if (projectId.isEmpty())
        co_return;
    // Awaited before any file is read, so a switch that throws hands out no files.
    co_await m_transfers.setMachineEnabled(projectId, machine.documentId(), enabled);
    if (!enabled)
        co_return;
    // Takes one value from each stream instead of the members, which hold this machine's files and
    // not those of the machine being enabled.
    const QList<TransferFile> files = co_await async::firstValue(m_transfers.allFiles(projectId));
    const QList<TransferFile> listed = co_await async::firstValue(
        m_transfers.filesOfMachine(projectId, machine.userId(), machine.machineId()));
    // Only completed files are left out. With files a, b and c, where a is completed and b is
    // queued for the machine, both b and c are distributed.
    QSet<QString> completed;
    for (const TransferFile &f : listed) {
        if (f.status == TransferStatus::completed)
            completed.insert(f.filePath);
    }
    QList<TransferFile> missing;
    for (const TransferFile &f : files) {
        if (!completed.contains(f.filePath))
            missing.append(f);
    }
    co_await m_transfers.distributeFiles(
        missing, projectId, machine.machineId(), machine.userId());
}

} // namespace kestrane::transfer
