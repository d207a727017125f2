/*
 * Models the states as one variant inside a value type, so a state carries only the data that
 * belongs to it. The static functions move their argument into the matching alternative, and
 * equality, text and hash are all taken from that content. Each finished operation has its own
 * alternative, so a listener can tell which one ended and for which project.
 */
#pragma once
// The states of the projects state holder.

#include "features/projects/project.h"

#include "state/closed_state.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <variant>

namespace kestrane::projects
{

struct ProjectsState : state::ClosedState<ProjectsState> {
    using Initial = state::Initial;
    // loadInProgress
    struct DataTransferInProgress {
        bool operator==(const DataTransferInProgress &) const = default;
    };
    // loadSuccess; the list is handed out read-only (a const member of an immutable state).
    struct LoadSuccess {
        QList<Project> projects;
        // Compares the projects one by one in order, so the same projects in another order make a
        // different state.
        bool operator==(const LoadSuccess &) const = default;
    };
    // projectArchived
    struct ArchiveSuccess {
        Project project;
        bool operator==(const ArchiveSuccess &) const = default;
    };
    // projectDeleted
    struct DeleteSuccess {
        Project project;
        bool operator==(const DeleteSuccess &) const = default;
    };
    // projectLeft
    struct LeaveSuccess {
        Project project;
        bool operator==(const LeaveSuccess &) const = default;
    };
    // projectRestored
    struct RestoreSuccess {
        Project project;
        bool operator==(const RestoreSuccess &) const = default;
    };

    using Variant = std::variant<Initial, DataTransferInProgress, LoadSuccess, ArchiveSuccess,
        DeleteSuccess, LeaveSuccess, RestoreSuccess>;
    Variant value;

    // The first pair of braces initialises the base class, which comes before value in aggregate
    // initialisation; the other factories use the same form.
    static ProjectsState initial() { return { {}, Initial {} }; }
    static ProjectsState loadInProgress() { return { {}, DataTransferInProgress {} }; }
    static ProjectsState loadSuccess(QList<Project> projects)
    {
        return { {}, LoadSuccess { std::move(projects) } };
    }
    static ProjectsState projectArchived(Project project)
    {
        return { {}, ArchiveSuccess { std::move(project) } };
    }
    static ProjectsState projectDeleted(Project project)
    {
        return { {}, DeleteSuccess { std::move(project) } };
    }
    static ProjectsState projectLeft(Project project)
    {
        return { {}, LeaveSuccess { std::move(project) } };
    }
    static ProjectsState projectRestored(Project project)
    {
        return { {}, RestoreSuccess { std::move(project) } };
    }

    // "ProjectsState.initial()", "ProjectsState.loadSuccess(projects: [...])", ...
    QString toString() const;
    // Compares the base and then value; two variants are equal only if they hold the same
    // alternative with equal content.
    bool operator==(const ProjectsState &) const = default;
};

// Has to stay in step with operator==: equal states must give equal hashes for the same seed.
size_t qHash(const ProjectsState &state, size_t seed = 0);

} // namespace kestrane::projects
