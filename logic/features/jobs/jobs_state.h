/*
 * Defines the closed set of states, of which exactly one is held in value at a time. The jobs and
 * the read switch exist only in Loaded, so readers must check for that state first.
 */
#pragma once
// The named states of the jobs screen's state holder.

#include "features/jobs/job_info.h"
#include "state/closed_state.h"

#include <QList>
#include <QString>

#include <variant>

namespace kestrane::jobs
{

struct JobsState : state::ClosedState<JobsState> {
    using Initial = state::Initial;
    using Loading = state::Loading;
    struct Loaded {
        bool showRead = false;
        QList<JobInfo> jobs;
        bool operator==(const Loaded &) const = default;
    };

    using Variant = std::variant<Initial, Loading, Loaded>;
    Variant value;

    // The empty braces initialise the ClosedState base, which comes before value in the aggregate.
    static JobsState initial() { return { {}, Initial {} }; }
    static JobsState loading() { return { {}, Loading {} }; }
    static JobsState loaded(bool showRead, QList<JobInfo> jobs)
    {
        return { {}, Loaded { showRead, std::move(jobs) } };
    }

    // "JobsState.initial()", "JobsState.loading()",
    // "JobsState.loaded(showRead: true, jobs: [...])".
    QString toString() const;
    // Compares the held state and, for Loaded, the switch and the whole list.
    bool operator==(const JobsState &) const = default;
};

} // namespace kestrane::jobs
