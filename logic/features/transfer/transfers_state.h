#pragma once
// The named states of the transfers screen's state holder.

#include "features/transfer/transfer_file.h"
#include "features/transfer/transfer_machine.h"
#include "features/transfer/transfer_overview.h"

#include <QList>
#include <QString>

#include <variant>

namespace kestrane::transfer
{

struct TransfersState {
    struct Initial {
        bool operator==(const Initial &) const = default;
    };
    struct Loading {
        bool operator==(const Loading &) const = default;
    };
    struct Loaded {
        QList<TransferMachine> machines; // compared by identity: every list is new
        QList<TransferFile> files; // the project's proxy files ("all/files")
        QList<TransferOverview> overviews;
        bool operator==(const Loaded &) const = default;
    };

    std::variant<Initial, Loading, Loaded> value;

    static TransfersState initial() { return { Initial {} }; }
    static TransfersState loading() { return { Loading {} }; }
    static TransfersState loaded(QList<TransferMachine> machines, QList<TransferFile> files,
        QList<TransferOverview> overviews)
    {
        return { Loaded { std::move(machines), std::move(files), std::move(overviews) } };
    }

    template <typename S> bool is() const { return std::holds_alternative<S>(value); }
    template <typename S> const S *as() const { return std::get_if<S>(&value); }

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
