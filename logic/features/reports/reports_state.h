#pragma once
// The daily reports of a project: its clips grouped per camera reel and per shooting day, with
// the clip counts, running times, sizes and how many clips have their proxy video online.

#include "features/browser/clip_with_details.h"
#include "state/closed_state.h"

#include <QList>
#include <QString>

#include <memory>
#include <variant>

namespace kestrane::reports
{

// The clips of a reel or a day: positions in the one list they were grouped from, which they
// share (grouping copies no clip).
struct ClipSelection {
    std::shared_ptr<const QList<browser::ClipWithDetails>> source;
    QList<qsizetype> positions;

    qsizetype size() const { return positions.size(); }
    const browser::ClipWithDetails &at(qsizetype i) const { return source->at(positions.at(i)); }
    // The clips themselves, in order.
    QList<browser::ClipWithDetails> toList() const;

    bool operator==(const ClipSelection &other) const
    {
        return source == other.source && positions == other.positions;
    }
};

// One camera reel.
struct Reel {
    QString name; // the "reelname" of its clips (may be empty)
    QString day; // the day of its first clip's library path
    ClipSelection clips; // in the repository's order
    double duration = 0.0; // seconds
    qint64 fileSize = 0; // bytes
    int online = 0; // clips whose proxy video ("h264") is set
    QString date; // the date text of its first clip

    // Every clip has its proxy video online.
    bool complete() const { return online == clips.size(); }
    // The clips that still wait for their proxy video, in the reel's order.
    QList<browser::ClipWithDetails> missingClips() const;

    // By value (the list of the reports page tells changed rows by it).
    bool operator==(const Reel &) const = default;
};

// One shooting day.
struct Report {
    QString title; // the day
    ClipSelection clips; // the clips of its reels, reel after reel
    double duration = 0.0;
    qint64 fileSize = 0;
    QList<Reel> reels; // in reel order
    int online = 0;
    QString date; // the date of its first reel

    bool complete() const { return online == clips.size(); }

    bool operator==(const Report &) const = default;
};

struct ReportsState : state::ClosedState<ReportsState> {
    using Initial = state::Initial;
    struct Loaded {
        // Handed out read-only; two loaded states are equal when they share one list.
        std::shared_ptr<const QList<Report>> reports;
        bool operator==(const Loaded &other) const { return reports == other.reports; }
    };

    std::variant<Initial, Loaded> value;

    static ReportsState initial() { return { {}, Initial {} }; }
    static ReportsState loaded(QList<Report> reports)
    {
        return { {}, Loaded { std::make_shared<const QList<Report>>(std::move(reports)) } };
    }

    // The reports of a loaded state; none in the initial state.
    const QList<Report> &reports() const;

    // "ReportsState.initial()", "ReportsState.loaded(reports: [Report(Day 1), ...])".
    QString toString() const;
    bool operator==(const ReportsState &) const = default;
};

size_t qHash(const ReportsState &state, size_t seed = 0);

} // namespace kestrane::reports
