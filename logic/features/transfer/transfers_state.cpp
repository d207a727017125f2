/*
 * Renders the transfers screen's state as text and counts, per root directory, how far one machine
 * has got with the project's files.
 */
#include "features/transfer/transfers_state.h"

#include "utils/text_form.h"

namespace kestrane::transfer
{

QString TransfersState::toString() const
{
    if (is<Initial>())
        return QStringLiteral("TransfersState.initial()");
    if (is<Loading>())
        return QStringLiteral("TransfersState.loading()");
    // The two branches above rule out the other alternatives, so the pointer is not null here; a
    // new state needs its own branch first.
    const Loaded &l = *as<Loaded>();
    return QStringLiteral("TransfersState.loaded(machines: ") + utils::textOf(l.machines)
        + QStringLiteral(", files: ") + utils::textOf(l.files) + QStringLiteral(", overviews: ")
        + utils::textOf(l.overviews) + QLatin1Char(')');
}

QList<TransferOverview> transferOverviews(
    const QList<TransferFile> &projectFiles, const QList<TransferFile> &machineFiles)
{
    QList<TransferOverview> overviews;
    for (const TransferFile &file : projectFiles) {
        auto it = std::find_if(overviews.begin(), overviews.end(),
            [&](const TransferOverview &o) { return o.rootDirectory == file.rootDirectory; });
        if (it == overviews.end()) {
            overviews.append(TransferOverview { file.rootDirectory, 0, 0 });
            // The append may move the list's storage, so the iterator is taken anew.
            it = overviews.end() - 1;
        }
        ++it->fileCount;
    }
    // Project files in Day1, Day1, Day2 and one completed machine file in Day1 give Day1 2/1 and
    // Day2 1/0.
    for (TransferOverview &overview : overviews) {
        for (const TransferFile &file : machineFiles) {
            if (file.rootDirectory == overview.rootDirectory
                && file.status == TransferStatus::completed)
                ++overview.completedCount;
        }
    }
    return overviews;
}

} // namespace kestrane::transfer
