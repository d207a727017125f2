/*
 * Defines how a transfer file and its status turn into stored maps, text, comparisons and hashes.
 * One table of fields serves all of these, so a new member of TransferFile has to be entered there
 * to take part in any of them. The status goes through its own codec, which stores it by name, and
 * the name functions below are the two directions of that mapping.
 */
#include "features/transfer/transfer_file.h"

#include "utils/enum_names.h"
#include "utils/record_fields.h"

namespace kestrane::transfer
{
namespace
{

using utils::field;
using utils::NotCompared;
using utils::NotInText;
using utils::Required;

// By name; an unknown name reads as unknown; absent is written as null.
struct StatusCodec {
    // The result holds a status for any text that is read: "queued" gives queued, an unfamiliar
    // name gives unknown, which is not the same as an absent status.
    static std::optional<TransferStatus> read(const QVariant &value)
    {
        return transferStatusFromName(utils::textValue(value));
    }
    static QVariant write(const std::optional<TransferStatus> &status)
    {
        return status ? QVariant(transferStatusName(*status)) : QVariant();
    }
    static QString text(const std::optional<TransferStatus> &status)
    {
        return status ? toString(*status) : QStringLiteral("null");
    }
    // The added 1 keeps an absent status (0) apart from unknown (0 + 1 = 1); queued hashes to 2.
    static size_t hash(const std::optional<TransferStatus> &status)
    {
        return status ? size_t(*status) + 1 : 0;
    }
};

// operator== and qHash both go by this table and its flags, which must keep equal files at equal
// hashes.
constexpr auto kTransferFileFields = std::make_tuple(
    field("filePath", &TransferFile::filePath, Required),
    field("bytes", &TransferFile::bytes, Required),
    field("modificationTime", &TransferFile::modificationTime, Required),
    field("status", &TransferFile::status, 0, StatusCodec {}),
    field("rootDirectory", &TransferFile::rootDirectory, NotInText),
    field("md5Hash", &TransferFile::md5Hash, NotInText),
    field("xxHash", &TransferFile::xxHash, NotInText),
    field("encryptedKey", &TransferFile::encryptedKey, NotInText),
    field("errorCount", &TransferFile::errorCount, NotInText | NotCompared));

} // namespace

QString transferStatusName(TransferStatus status)
{
    switch (status) {
    case TransferStatus::unknown:
        return QStringLiteral("unknown");
    case TransferStatus::queued:
        return QStringLiteral("queued");
    case TransferStatus::downloading:
        return QStringLiteral("downloading");
    case TransferStatus::uploading:
        return QStringLiteral("uploading");
    case TransferStatus::completed:
        return QStringLiteral("completed");
    case TransferStatus::error:
        return QStringLiteral("error");
    }
    // Reached only by a number that is no enumerator, since every enumerator returns above.
    return QStringLiteral("unknown");
}

TransferStatus transferStatusFromName(const QString &name)
{
    // unknown is not in the list because value_or supplies it. A new status belongs both here and
    // in the switch above; missing here, it would be written by its name and read back as unknown.
    return utils::valueNamed(name,
        { TransferStatus::queued, TransferStatus::downloading, TransferStatus::uploading,
            TransferStatus::completed, TransferStatus::error },
        &transferStatusName)
        .value_or(TransferStatus::unknown);
}

QString toString(TransferStatus status)
{
    return QStringLiteral("Status.") + transferStatusName(status);
}

KESTRANE_RECORD_JSON(TransferFile, kTransferFileFields)

QString TransferFile::toString() const
{
    return utils::fieldsText("TransferFile{", *this, kTransferFileFields, "}");
}

TransferFile TransferFile::copyWith(std::optional<TransferStatus> newStatus) const
{
    // Passing nullopt clears the status; it does not mean "keep the old one".
    TransferFile copy = *this;
    copy.status = newStatus;
    return copy;
}

bool TransferFile::operator==(const TransferFile &other) const
{
    return utils::sameFields(*this, other, kTransferFileFields);
}

size_t qHash(const TransferFile &file, size_t seed)
{
    return utils::hashOfFields(seed, file, kTransferFileFields);
}

QString transferDocumentId(const QString &filePath)
{
    // Firestore takes "/" as the separator of path segments, so an id may not contain it. The copy
    // is needed because replace() changes the string in place.
    QString id = filePath;
    return id.replace(QLatin1Char('/'), QLatin1Char('|'));
}

} // namespace kestrane::transfer
