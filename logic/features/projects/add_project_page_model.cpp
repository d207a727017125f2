/*
 * Drives the creation of a project from the form to the confirmation step. continueWith starts the
 * coroutine create, which calls the server function, keeps the returned id and hands it to
 * waitForProject. Once the user's list holds that id it is made current, and the resulting change
 * signal brings onCurrentProject to open step 1. m_closed and the QPointer in create stop this
 * chain when the page is closed or destroyed halfway. After a successful call m_busy stays set, so
 * one page creates at most one project.
 */
#include "features/projects/add_project_page_model.h"

#include "async/error_text.h"
#include "async/tasks.h"
#include "features/projects/project.h"
#include "logging/logger.h"
#include "state/set_if_changed.h"
#include "utils/date_time.h"
#include "utils/loggers.h"

#include <stdexcept>

namespace kestrane::projects
{
namespace
{

logging::Logger &addProjectPageModelLog()
{
    return utils::logger(utils::kAddProjectPageLogger);
}

} // namespace

QString toString(ProjectMetadataType type)
{
    return type == ProjectMetadataType::ale ? QStringLiteral("ProjectMetadataType.ale")
                                            : QStringLiteral("ProjectMetadataType.silverstack");
}

QVariantMap createNewProjectArguments(
    const QString &name, const QString &client, const QString &companyId)
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("client"), client },
        { QStringLiteral("createdOn"), utils::DateTime::nowUtc().toIso8601String() },
        { QStringLiteral("aspectRatio"), kDefaultAspectRatio },
        { QStringLiteral("companyId"), companyId } };
}

AddProjectPageModel::AddProjectPageModel(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
    start();
}

AddProjectPageModel::~AddProjectPageModel()
{
    // The list callback captures a plain this, so its subscription must end with the page. A
    // create still waiting for the server finds its QPointer null instead.
    m_closed = true;
    m_wait.cancel();
    disconnect(m_currentConnection);
}

void AddProjectPageModel::start()
{
    // Read once, before any creation, so it keeps the earlier project's id after the new one
    // becomes current.
    if (m_sources.currentProjectId)
        m_initialProjectId = m_sources.currentProjectId();
    if (m_sources.currentProject)
        m_currentConnection = connect(m_sources.currentProject, &state::ChangeNotifier::changed,
            this, &AddProjectPageModel::onCurrentProject);
}

QString AddProjectPageModel::metadataTypeName() const
{
    return m_type == ProjectMetadataType::ale ? QStringLiteral("ale")
                                              : QStringLiteral("silverstack");
}

QUrl AddProjectPageModel::documentationUrl() const
{
    return help::httpsUrl(help::webSiteHost(), QStringLiteral("/docs/silverstack_link"));
}

void AddProjectPageModel::chooseMetadataType(const QString &type)
{
    // Any text other than "ale" selects silverstack.
    const ProjectMetadataType chosen = type == QLatin1String("ale")
        ? ProjectMetadataType::ale
        : ProjectMetadataType::silverstack;
    if (state::setIfChanged(m_type, chosen))
        Q_EMIT metadataTypeChanged();
}

void AddProjectPageModel::selectStep(int step)
{
    // Step 0 can always be returned to, while step 1 stays shut until onCurrentProject has opened
    // it. Values such as -1 or 2 are ignored, and so is the step already shown.
    if (step < 0 || step > 1 || step == m_step || (step == 1 && !m_confirmationReached))
        return;
    m_step = step;
    Q_EMIT stepChanged();
}

QString AddProjectPageModel::nameError(const QString &name) const
{
    return name.isEmpty() ? QStringLiteral("Please enter a project name") : QString();
}

void AddProjectPageModel::continueWith(const QString &name, const QString &client)
{
    async::startDetached(create(name, client));
}

QCoro::Task<void> AddProjectPageModel::create(QString name, QString client)
{
    // These checks and setBusy run before the first suspension, so a second call made while the
    // first waits returns here.
    if (m_busy || m_closed || m_type != ProjectMetadataType::ale || !nameError(name).isEmpty())
        co_return;
    // The page may be destroyed during the co_await. From there on the members are reached only
    // through self, after checking it.
    const QPointer<AddProjectPageModel> self(this);
    addProjectPageModelLog().info(QStringLiteral("Creating ") + name);
    QVariantMap arguments = createNewProjectArguments(
        name, client, m_sources.companyId ? m_sources.companyId() : QString());
    setBusy(true);
    setError(QString());
    // A local share keeps the repository alive for the call even if the page and its sources go
    // away.
    const std::shared_ptr<repositories::CloudFunctionRepository> functions = m_sources.functions;
    QString projectId;
    try {
        if (!functions)
            throw std::runtime_error("Server functions are not available in this build");
        auto call = functions->call(QStringLiteral("create_new_project"), std::move(arguments));
        const QVariantMap result = co_await std::move(call);
        projectId = result.value(QStringLiteral("projectId")).toString();
        // An answer without an id counts as a failure, since there would be nothing to wait for in
        // the list.
        if (projectId.isEmpty())
            throw std::runtime_error("The answer of create_new_project holds no projectId");
    } catch (const std::logic_error &) {
        // Logic errors go on to whoever awaits the task; the runtime errors thrown above land in
        // the next handler and become page text.
        throw;
    } catch (const std::exception &) {
        const std::exception_ptr error = std::current_exception();
        const QString text = async::describeError(error).text;
        addProjectPageModelLog().severe(QStringLiteral("Could not create project: ") + text, error);
        // The page shows the server's own message where there is one.
        QString shown = text;
        // Throwing the stored error again lets its type be tested: a CloudFunctionError with a
        // message replaces the described text, anything else keeps it. The log has already
        // received the full description.
        try {
            std::rethrow_exception(error);
        } catch (const repositories::CloudFunctionError &e) {
            if (!e.message().isEmpty())
                shown = e.message();
        } catch (...) {
        }
        if (self && !self->m_closed) {
            self->setBusy(false);
            self->setError(shown);
        }
        co_return;
    }
    // The server may have made the project by now, but a closed page neither waits for it nor
    // makes it current.
    if (!self || self->m_closed)
        co_return;
    // Stored before the wait begins, because onCurrentProject compares against it as soon as the
    // list callback makes the project current.
    self->m_createdProjectId = projectId;
    self->waitForProject(projectId);
}

// The list may arrive several times without the new project; such deliveries change nothing and
// the wait goes on. Without a repository or a user id there is no wait, and the page stays on its
// first step.
void AddProjectPageModel::waitForProject(const QString &projectId)
{
    if (!m_sources.projects || !m_sources.userId)
        return;
    m_wait = m_sources.projects->projectsOfUser(m_sources.userId())
                 .listen([this, projectId](const QList<Project> &list) {
                     for (const Project &p : list) {
                         if (p.id != projectId)
                             continue;
                         m_wait.cancel();
                         if (!m_closed && m_sources.setCurrentProjectId)
                             m_sources.setCurrentProjectId(projectId);
                         return;
                     }
                 });
}

void AddProjectPageModel::onCurrentProject()
{
    // Changes of the current project before the creation has answered find an empty created id and
    // are ignored.
    if (m_closed || m_createdProjectId.isEmpty() || !m_sources.currentProjectId)
        return;
    if (m_sources.currentProjectId() != m_createdProjectId)
        return;
    m_confirmationReached = true;
    if (m_step != 1) {
        m_step = 1;
    }
    // Sent even if the step was already 1, because confirmationReached shares this signal.
    Q_EMIT stepChanged();
}

void AddProjectPageModel::openDocumentation()
{
    const QUrl url = documentationUrl();
    if (m_sources.launchUrl)
        m_sources.launchUrl(url);
}

void AddProjectPageModel::close()
{
    // A second call neither cancels nor navigates again.
    if (m_closed)
        return;
    m_closed = true;
    m_wait.cancel();
    if (m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("projects"));
}

void AddProjectPageModel::setBusy(bool busy)
{
    if (state::setIfChanged(m_busy, busy))
        Q_EMIT busyChanged();
}

void AddProjectPageModel::setError(const QString &error)
{
    if (state::setIfChanged(m_error, error))
        Q_EMIT errorChanged();
}

} // namespace kestrane::projects
