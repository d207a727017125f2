/*
 * Turns a ProjectsState into text and into a hash by visiting its variant with a set of lambdas.
 * The text names the factory that makes the state, followed by its projects where it carries them.
 * The hash mixes in the alternative's index before the content, so one project archived and the
 * same one deleted start from different indexes, 3 and 4.
 */
#include "features/projects/projects_state.h"

#include <QHashFunctions>
#include <QStringList>

namespace kestrane::projects
{
namespace
{

// Merges several lambdas into one callable, from which std::visit picks the overload by the
// alternative's type.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

QString listText(const QList<Project> &projects)
{
    QStringList parts;
    parts.reserve(projects.size());
    for (const Project &p : projects)
        parts.append(p.toString());
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString withProject(const char *name, const Project &project)
{
    return QStringLiteral("ProjectsState.") + QLatin1String(name) + QStringLiteral("(project: ")
        + project.toString() + QLatin1Char(')');
}

} // namespace

QString ProjectsState::toString() const
{
    // There is no catch-all here, so a new alternative without its own text fails to compile.
    return std::visit(
        Overloaded {
            [](const Initial &) { return QStringLiteral("ProjectsState.initial()"); },
            [](const DataTransferInProgress &) {
                return QStringLiteral("ProjectsState.loadInProgress()");
            },
            [](const LoadSuccess &s) {
                return QStringLiteral("ProjectsState.loadSuccess(projects: ") + listText(s.projects)
                    + QLatin1Char(')');
            },
            [](const ArchiveSuccess &s) { return withProject("projectArchived", s.project); },
            [](const DeleteSuccess &s) { return withProject("projectDeleted", s.project); },
            [](const LeaveSuccess &s) { return withProject("projectLeft", s.project); },
            [](const RestoreSuccess &s) { return withProject("projectRestored", s.project); },
        },
        value);
}

size_t qHash(const ProjectsState &state, size_t seed)
{
    seed = qHashMulti(seed, state.value.index());
    // The last lambda takes the alternatives without data; a new one that carries data needs its
    // own lambda to have that data hashed.
    return std::visit(
        Overloaded {
            [seed](const ProjectsState::LoadSuccess &s) {
                size_t h = seed;
                // Order counts, as it does when lists are compared; an empty list leaves the seed,
                // already mixed with index 2, unchanged.
                for (const Project &p : s.projects)
                    h = qHashMulti(h, qHash(p));
                return h;
            },
            [seed](const ProjectsState::ArchiveSuccess &s) { return qHash(s.project, seed); },
            [seed](const ProjectsState::DeleteSuccess &s) { return qHash(s.project, seed); },
            [seed](const ProjectsState::LeaveSuccess &s) { return qHash(s.project, seed); },
            [seed](const ProjectsState::RestoreSuccess &s) { return qHash(s.project, seed); },
            [seed](const auto &) { return seed; },
        },
        state.value);
}

} // namespace kestrane::projects
