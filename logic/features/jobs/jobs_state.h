#pragma once
// The named states of the jobs screen's state holder.

#include "features/jobs/job_info.h"

#include <QList>
#include <QString>

#include <variant>

namespace kestrane::jobs
{

struct JobsState {
    struct Initial {
        bool operator==(const Initial &) const = default;
    };
    struct Loading {
        bool operator==(const Loading &) const = default;
    };
    struct Loaded {
        bool showRead = false;
        QList<JobInfo> jobs;
        bool operator==(const Loaded &) const = default;
    };

    using Variant = std::variant<Initial, Loading, Loaded>;
    Variant value;

    static JobsState initial() { return { Initial {} }; }
    static JobsState loading() { return { Loading {} }; }
    static JobsState loaded(bool showRead, QList<JobInfo> jobs)
    {
        return { Loaded { showRead, std::move(jobs) } };
    }

    template <typename S> bool is() const { return std::holds_alternative<S>(value); }
    template <typename S> const S *as() const { return std::get_if<S>(&value); }

    // "JobsState.initial()", "JobsState.loading()",
    // "JobsState.loaded(showRead: true, jobs: [...])".
    QString toString() const;
    bool operator==(const JobsState &) const = default;
};

} // namespace kestrane::jobs
