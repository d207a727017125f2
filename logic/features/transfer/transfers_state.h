#pragma once
// The named states of the transfers screen's state holder.

#include "features/transfer/transfer_file.h"
#include "features/transfer/transfer_machine.h"
#include "features/transfer/transfer_overview.h"
#include "state/closed_state.h"

#include <QList>
#include <QString>

#include <variant>

namespace kestrane::transfer
{

struct TransfersState : state::ClosedState<TransfersState> {
    using Initial = state::Initial;
    using Loading = state::Loading;
    struct Loaded {
        QList<TransferMachine> machines; // compared by identity: every list is new
        QList<TransferFile> files; // the project's proxy files ("all/files")
        QList<TransferOverview> overviews;
        bool operator==(const Loaded &) const = default;
    };

    std::variant<Initial, Loading, Loaded> value;

    static TransfersState initial() { return { {}, Initial {} }; }
    static TransfersState loading() { return { {}, Loading {} }; }
    static TransfersState loaded(QList<TransferMachine> machines, QList<TransferFile> files,
        QList<TransferOverview> overviews)
    {
        return { {}, Loaded { std::move(machines), std::move(files), std::move(overviews) } };
    }

    // "TransfersState.initial()", "TransfersState.loading()",
    // "TransfersState.loaded(machines: [...], files: [...], overviews: [...])".
    QString toString() const;
    bool operator==(const TransfersState &) const = default;
};

// One overview per rootDirectory of the project's files, in the order of first appearance: how
// many of the project's files have it, and how many of this machine's files with it are completed.
QList<TransferOverview> transferOverviews(
    const QList<TransferFile> &projectFiles, const QList<TransferFile> &machineFiles);

} // namespace kestrane::transfer
