#pragma once
// One user's machine registered for a project's transfers: the document
// "projects/<project>/transfers/<userId>@<machineId>". An administrator's switch "enabled" makes
// it receive every proxy file of the project.
//
// Machines compare by identity: a record equals only itself and its copies.

#include "utils/date_time.h"
#include "utils/record.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace kestrane::transfer
{

// Stored by these names; kept, not used by this program.
enum class TransferRole { unknown, admin, dit, editor };

QString transferRoleName(TransferRole role); // "editor"
TransferRole transferRoleFromName(const QString &name); // unknown for any other name
QString toString(TransferRole role); // "Role.editor"

struct TransferMachineFields {
    QString userId;
    QString userName;
    QString machineId;
    QString machineName;
    bool enabled = false;
    TransferRole role = TransferRole::editor;
    QString publicKey;
    std::optional<double> percentDone; // 0 to 100
    std::optional<QString> appVersion;
    std::optional<utils::DateTime> lastOnline; // UTC
};

class TransferMachine : public utils::SharedRecord<TransferMachineFields>
{
public:
    using SharedRecord::SharedRecord;

    const QString &userId() const { return fields().userId; }
    const QString &userName() const { return fields().userName; }
    const QString &machineId() const { return fields().machineId; }
    const QString &machineName() const { return fields().machineName; }
    bool enabled() const { return fields().enabled; }
    TransferRole role() const { return fields().role; }
    const QString &publicKey() const { return fields().publicKey; }
    const std::optional<double> &percentDone() const { return fields().percentDone; }
    const std::optional<QString> &appVersion() const { return fields().appVersion; }
    const std::optional<utils::DateTime> &lastOnline() const { return fields().lastOnline; }

    // The machine document's id: userId + "@" + machineId.
    QString documentId() const;

    // "userId", "userName", "machineId" and "machineName" are required; all ten keys are written.
    KESTRANE_RECORD(TransferMachine)
};

} // namespace kestrane::transfer
