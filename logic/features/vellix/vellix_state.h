#pragma once
// The named states of the backup check of the current project.

#include "features/vellix/backup_destination.h"
#include "features/vellix/file_info.h"
#include "state/closed_state.h"

#include <QList>
#include <QString>

#include <variant>

namespace kestrane::vellix
{

struct VellixState : state::ClosedState<VellixState> {
    using Initial = state::Initial;
    // Every reported file has enough backups.
    struct Good {
        QList<BackupDestination> destinations; // by name
        bool operator==(const Good &) const = default;
    };
    // Some files lack backups.
    struct Bad {
        QList<BackupDestination> destinations; // by name
        QList<FileInfo> files; // those that lack backups, by name
        bool operator==(const Bad &) const = default;
    };

    using Variant = std::variant<Initial, Good, Bad>;
    Variant value;

    static VellixState initial() { return { {}, Initial {} }; }
    static VellixState good(QList<BackupDestination> destinations)
    {
        return { {}, Good { std::move(destinations) } };
    }
    static VellixState bad(QList<BackupDestination> destinations, QList<FileInfo> files)
    {
        return { {}, Bad { std::move(destinations), std::move(files) } };
    }

    // "VellixState.initial()", "VellixState.good(destinations: [...])",
    // "VellixState.bad(destinations: [...], files: [...])".
    QString toString() const;
    // The lists compare element by element, the elements by identity: every new report gives a
    // new state.
    bool operator==(const VellixState &) const = default;
};

// The named states of the missing-files page's state holder.
struct VellixMissingFilesState : state::ClosedState<VellixMissingFilesState> {
    using Initial = state::Initial;
    struct Loaded {
        QList<FileInfo> missingFiles; // in the server's order
        bool operator==(const Loaded &) const = default;
    };
    // The server refused the list: the signed-in user has no access to the project's files.
    struct NoAccess {
        bool operator==(const NoAccess &) const = default;
    };

    using Variant = std::variant<Initial, Loaded, NoAccess>;
    Variant value;

    static VellixMissingFilesState initial() { return { {}, Initial {} }; }
    static VellixMissingFilesState loaded(QList<FileInfo> files)
    {
        return { {}, Loaded { std::move(files) } };
    }
    static VellixMissingFilesState noAccess() { return { {}, NoAccess {} }; }

    // "VellixMissingFilesState.initial()", "VellixMissingFilesState.loaded(missingFiles: [...])",
    // "VellixMissingFilesState.noAccess()".
    QString toString() const;
    bool operator==(const VellixMissingFilesState &) const = default;
};

// "[a, b]" of the records' text forms.
template <typename Record> QString listText(const QList<Record> &records)
{
    QStringList parts;
    parts.reserve(records.size());
    for (const Record &r : records)
        parts.append(r.toString());
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace kestrane::vellix
