/*
 * Turns the states of the projects cubit into rows, a body kind and snack bars, and turns actions
 * on the cards back into cubit calls. A loaded list goes through setList, which matches the rows
 * by project id and then shows the list; the other states leave the rows as they are. A menu
 * choice is first checked against what the card offers, then a restore goes straight to run, while
 * the rest reach run through the confirmation's callback. The results are not awaited here: they
 * come back as new cubit states through onState.
 */
#include "features/projects/projects_page_model.h"

#include "app/demo_account.h"
#include "async/tasks.h"
#include "generated/l10n/l10n.h"
#include "intl/message_lookup.h"
#include "state/set_if_changed.h"

#include <chrono>

namespace kestrane::projects
{
namespace
{

constexpr auto kNoticeDuration = std::chrono::seconds(4);

// Asked for at each use and not kept, so a text built later comes from whatever instance is
// current then.
std::shared_ptr<l10n::S> texts()
{
    return l10n::S::current();
}

} // namespace

// The callback holds this, which is fine because the confirmation is a member. start() runs in the
// body, when the rows and connections it fills are already constructed.
ProjectsPageModel::ProjectsPageModel(Sources sources, QObject *parent)
    : utils::KeyedListModel(parent)
    , m_sources(std::move(sources))
    , m_confirmation([this](MenuChoice choice, const Project &project) { run(choice, project); })
{
    start();
}

// Qt would cut these connections only in the QObject destructor, after the members here are gone;
// a signal in between would reach destroyed rows. For a connection that was never made, disconnect
// just returns false.
ProjectsPageModel::~ProjectsPageModel()
{
    disconnect(m_stateConnection);
    disconnect(m_userConnection);
}

void ProjectsPageModel::start()
{
    if (ProjectsCubit *cubit = m_sources.cubit) {
        // The first build shows whatever state is current; later only a new list changes the
        // body.
        const ProjectsState &state = cubit->state();
        // Set without a signal, since nobody can be connected to the model during its
        // construction. Without a cubit the body stays Empty.
        if (state.is<ProjectsState::DataTransferInProgress>())
            m_body = Body::Progress;
        if (const auto *loaded = state.as<ProjectsState::LoadSuccess>())
            setList(loaded->projects);
        m_stateConnection
            = connect(cubit, &state::CubitBase::stateChanged, this, &ProjectsPageModel::onState);
    }
    if (change_notifiers::CurrentUser *user = m_sources.currentUser)
        m_userConnection = connect(user, &state::ChangeNotifier::changed, this, [this] {
            // The entries of a card depend on the user's id, so the rows must be read again
            // although the projects are the same.
            refreshMenus();
            Q_EMIT userChanged();
        });
}

void ProjectsPageModel::onState()
{
    ProjectsCubit *cubit = m_sources.cubit;
    if (!cubit)
        return;
    // A copy, because the pointers taken from it below must stay valid even if the cubit moves on
    // while a notice is shown. A state of data transfer matches no branch, so the old cards stay
    // visible during a reload.
    const ProjectsState state = cubit->state();
    if (const auto *loaded = state.as<ProjectsState::LoadSuccess>()) {
        setList(loaded->projects);
        return;
    }
    const auto s = texts();
    if (const auto *archived = state.as<ProjectsState::ArchiveSuccess>()) {
        const Project project = archived->project;
        // The snack bar's action may be pressed after this page has gone, so it captures the
        // project by value and the cubit through a guarded pointer, and not this.
        const QPointer<ProjectsCubit> target = cubit;
        messenger().showSnackBar(s->projects_project_archived(project.name), kNoticeDuration,
            s->projects_project_snackbar_restore_action_label(), [target, project] {
                if (target)
                    async::startDetached(target->restore(project));
            });
    } else if (const auto *restored = state.as<ProjectsState::RestoreSuccess>()) {
        messenger().showSnackBar(
            s->projects_project_restored(restored->project.name), kNoticeDuration);
    }
}

void ProjectsPageModel::setList(const QList<Project> &list)
{
    // Rows first, then the body, so the cards are in place when the view switches to them. An
    // empty list also leads to Body::List.
    syncRows(m_projects, list, [](const Project &p) { return p.id; });
    setBody(Body::List);
}

void ProjectsPageModel::setBody(Body body)
{
    if (state::setIfChanged(m_body, body))
        Q_EMIT bodyChanged();
}

void ProjectsPageModel::refreshMenus()
{
    // With no rows the last index would be -1, which names no row.
    if (!m_projects.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_projects.size()) - 1), { MenuRole });
}

int ProjectsPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_projects.size());
}

QVariant ProjectsPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_projects.size())
        return {};
    const Project &project = m_projects.at(index.row());
    switch (role) {
    case ProjectIdRole:
        return project.id;
    case Qt::DisplayRole:
    case NameRole:
        return project.name;
    case ClientRole:
        return project.client;
    case ArchivedRole:
        return project.deletedOn.has_value();
    case DateTextRole:
        return dateText(project);
    case MenuRole:
        return menuOf(project);
    }
    return {};
}

QHash<int, QByteArray> ProjectsPageModel::roleNames() const
{
    return { { ProjectIdRole, "projectId" }, { NameRole, "name" }, { ClientRole, "client" },
        { ArchivedRole, "archived" }, { DateTextRole, "dateText" }, { MenuRole, "menu" } };
}

QString ProjectsPageModel::uid() const
{
    // Without a current user the id is empty.
    return m_sources.currentUser ? m_sources.currentUser->value().id : QString();
}

QString ProjectsPageModel::demoUserId() const
{
    return m_sources.demoUserId ? *m_sources.demoUserId : app::demoAccount().userId;
}

bool ProjectsPageModel::showAddButton() const
{
    return uid() != demoUserId();
}

QString ProjectsPageModel::dateText(const Project &project) const
{
    const QString locale = m_sources.localeName ? *m_sources.localeName : intl::currentLocale();
    const auto s = texts();
    // An archived project shows its archive date in place of its creation date.
    if (project.deletedOn)
        return s->projects_archived_on(formatCardDate(*project.deletedOn, locale));
    return s->projects_created_on(formatCardDate(project.createdOn, locale));
}

QVariantList ProjectsPageModel::menuOf(const Project &project) const
{
    const auto s = texts();
    QVariantList entries;
    for (MenuChoice choice : menuChoices(project, uid(), demoUserId())) {
        QString text;
        switch (choice) {
        case MenuChoice::archive:
            text = s->projects_dropdown_archive_project();
            break;
        case MenuChoice::restore:
            text = s->projects_dropdown_restore_project();
            break;
        case MenuChoice::leave:
            text = s->projects_dropdown_leave_project();
            break;
        case MenuChoice::remove:
            text = s->projects_dropdown_delete_project();
            break;
        }
        // The number stored as "choice" is the one that choose() takes back from the view.
        entries.append(QVariantMap {
            { QStringLiteral("choice"), int(choice) }, { QStringLiteral("text"), text } });
    }
    return entries;
}

authentication::ScaffoldMessenger &ProjectsPageModel::messenger() const
{
    return m_sources.messenger ? *m_sources.messenger : authentication::rootScaffoldMessengerKey();
}

void ProjectsPageModel::select(int row)
{
    if (row < 0 || row >= m_projects.size() || m_projects[row].deletedOn)
        return;
    // The id is taken before navigating, so nothing that runs on leaving the page can change which
    // project becomes current.
    const QString id = m_projects[row].id;
    // Leave the page first: the page below reacts to the new current project.
    if (m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("home"));
    if (m_sources.setCurrentProjectId)
        m_sources.setCurrentProjectId(id);
}

void ProjectsPageModel::addProject()
{
    if (showAddButton() && m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("createNewProject"));
}

void ProjectsPageModel::close()
{
    if (m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("home"));
}

void ProjectsPageModel::choose(int row, int choice)
{
    // The bounds rely on archive being the first and remove the last value of MenuChoice; a value
    // added outside them would be ignored here.
    if (row < 0 || row >= m_projects.size() || choice < int(MenuChoice::archive)
        || choice > int(MenuChoice::remove))
        return;
    // A copy, since the confirmation can still be open when a new list replaces the rows.
    const Project project = m_projects[row];
    const auto menuChoice = MenuChoice(choice);
    // Only what the card offers is carried out.
    if (!menuChoices(project, uid(), demoUserId()).contains(menuChoice))
        return;
    if (menuChoice == MenuChoice::restore) {
        run(menuChoice, project);
        return;
    }
    m_confirmation.ask(menuChoice, project);
}

void ProjectsPageModel::run(MenuChoice choice, const Project &project)
{
    // Looked up again at this point, because the cubit may have gone while the confirmation was
    // open.
    ProjectsCubit *cubit = m_sources.cubit;
    if (!cubit)
        return;
    switch (choice) {
    case MenuChoice::archive:
        async::startDetached(cubit->archive(project));
        break;
    case MenuChoice::restore:
        async::startDetached(cubit->restore(project));
        break;
    case MenuChoice::leave:
        async::startDetached(cubit->leave(project));
        break;
    case MenuChoice::remove:
        async::startDetached(cubit->remove(project));
        break;
    }
}

} // namespace kestrane::projects
