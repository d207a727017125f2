/*
 * Keeps at most one open question and derives the stage from it, so the stage and the texts cannot
 * disagree. A question starts in ask, moves to the alert on a wrong name, returns to the dialog
 * through retry, and ends through cancel or a matching submit, which alone runs the callback.
 * Every change of the question emits the one signal that all the properties share.
 */
#include "features/projects/project_confirmation.h"

#include "generated/l10n/l10n.h"

namespace kestrane::projects
{

ProjectConfirmation::ProjectConfirmation(Confirmed confirmed, QObject *parent)
    : QObject(parent)
    , m_confirmed(std::move(confirmed))
{
}

ProjectConfirmation::Stage ProjectConfirmation::stage() const
{
    if (!m_asked)
        return Stage::None;
    return m_asked->retry ? Stage::Retry : Stage::Asking;
}

void ProjectConfirmation::ask(MenuChoice choice, const Project &project)
{
    const auto s = l10n::S::current();
    Asked asked { choice, project, false, {}, {}, {}, {} };
    asked.hint = s->projects_please_type_project_name(project.name);
    switch (choice) {
    case MenuChoice::archive:
        asked.title = s->projects_archive_title(project.name);
        asked.message = s->projects_archive_message();
        asked.button = s->button_archive();
        break;
    case MenuChoice::remove:
        asked.title = s->projects_delete_title(project.name);
        asked.message = s->projects_delete_message();
        asked.button = s->button_delete();
        break;
    case MenuChoice::leave:
        asked.title = s->projects_leave_title(project.name);
        asked.message = s->projects_leave_message();
        asked.button = s->button_leave();
        break;
    case MenuChoice::restore:
        // Returns before m_asked is assigned, so a question that is already open stays as it is
        // and nothing is signalled.
        return; // runs without asking
    }
    m_asked = std::move(asked);
    Q_EMIT changed();
}

void ProjectConfirmation::submit(const QString &typed)
{
    if (!m_asked || m_asked->retry)
        return;
    if (!confirmsProjectName(typed, m_asked->project.name)) {
        m_asked->retry = true;
        Q_EMIT changed();
        return;
    }
    // Copied out and cleared before the callback runs, so the callback finds the stage at None and
    // may call ask again without its new question being wiped afterwards.
    const Asked asked = *m_asked;
    m_asked.reset();
    Q_EMIT changed();
    if (m_confirmed)
        m_confirmed(asked.choice, asked.project);
}

void ProjectConfirmation::cancel()
{
    if (!m_asked)
        return;
    m_asked.reset();
    Q_EMIT changed();
}

void ProjectConfirmation::retry()
{
    if (!m_asked || !m_asked->retry)
        return;
    m_asked->retry = false;
    Q_EMIT changed();
}

} // namespace kestrane::projects
