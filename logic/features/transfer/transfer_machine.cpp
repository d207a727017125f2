/*
 * Defines how a registered machine and its role turn into stored maps and text. The table of
 * fields drives the stored form, with the role going through a codec that uses its name, while the
 * text form is written by hand. The machine's document id is put together here too, from the user
 * and the machine.
 */
#include "features/transfer/transfer_machine.h"

#include "utils/enum_names.h"
#include "utils/record_fields.h"

namespace kestrane::transfer
{
namespace
{

using utils::field;
using utils::Required;

// By name; an unknown name reads as unknown (a missing one keeps the default, editor).
struct RoleCodec {
    static TransferRole read(const QVariant &value)
    {
        return transferRoleFromName(utils::textValue(value));
    }
    static QVariant write(TransferRole role) { return transferRoleName(role); }
    static QString text(TransferRole role) { return toString(role); }
    // The role is not optional, so no value has to be set aside for an absent one as the status of
    // a file needs.
    static size_t hash(TransferRole role) { return size_t(role); }
};

using M = TransferMachineFields;
// The members are those of the plain fields struct, which TransferMachine shares and reads through
// its accessors. The 0 before RoleCodec stands for no flags; the codec comes after them.
constexpr auto kTransferMachineFields = std::make_tuple(field("userId", &M::userId, Required),
    field("userName", &M::userName, Required), field("machineId", &M::machineId, Required),
    field("machineName", &M::machineName, Required), field("enabled", &M::enabled),
    field("role", &M::role, 0, RoleCodec {}), field("publicKey", &M::publicKey),
    field("percentDone", &M::percentDone), field("appVersion", &M::appVersion),
    field("lastOnline", &M::lastOnline));

} // namespace

QString transferRoleName(TransferRole role)
{
    switch (role) {
    case TransferRole::unknown:
        return QStringLiteral("unknown");
    case TransferRole::admin:
        return QStringLiteral("admin");
    case TransferRole::dit:
        return QStringLiteral("dit");
    case TransferRole::editor:
        return QStringLiteral("editor");
    }
    return QStringLiteral("unknown");
}

TransferRole transferRoleFromName(const QString &name)
{
    // "dit" gives dit and an unfamiliar name gives unknown. A new role has to be added here and in
    // the switch above, or it is stored by name and read back as unknown.
    return utils::valueNamed(
        name, { TransferRole::admin, TransferRole::dit, TransferRole::editor }, &transferRoleName)
        .value_or(TransferRole::unknown);
}

QString toString(TransferRole role)
{
    return QStringLiteral("Role.") + transferRoleName(role);
}

QString TransferMachine::documentId() const
{
    return userId() + QLatin1Char('@') + machineId();
}

KESTRANE_RECORD_JSON(TransferMachine, kTransferMachineFields)

QString TransferMachine::toString() const
{
    // Fields added to the table do not show up here by themselves. The call for the role is
    // qualified because the member toString() hides the function of the namespace.
    return QStringLiteral("TransferMachine{machineName: ") + machineName()
        + QStringLiteral(", userId: ") + userId() + QStringLiteral(", machineId: ") + machineId()
        + QStringLiteral(", role: ") + transfer::toString(role()) + QLatin1Char('}');
}

} // namespace kestrane::transfer
