#pragma once
// One proxy file that a transfer machine is to receive: a document of
// "projects/<project>/transfers/<user>@<machine>/files" (the machine's list) or of
// "projects/<project>/transfers/all/files" (every proxy uploaded for the project). Its document id
// is its filePath with every "/" replaced by "|".
//
// Two files are equal when every field but errorCount agrees.

#include "utils/date_time.h"
#include "utils/record.h"

#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <optional>

namespace kestrane::transfer
{

// Stored by these names; this program writes queued and completed, error is only a result of the
// downloader.
enum class TransferStatus { unknown, queued, downloading, uploading, completed, error };

QString transferStatusName(TransferStatus status); // "queued"
TransferStatus transferStatusFromName(const QString &name); // unknown for any other name
QString toString(TransferStatus status); // "Status.queued"
inline QString textOf(TransferStatus status)
{
    return toString(status);
}

struct TransferFile {
    std::optional<TransferStatus> status;
    QString filePath; // relative to the proxy or download folder, "/" between segments
    std::optional<QString> rootDirectory; // the first segment of filePath (the shooting day)
    qint64 bytes = 0;
    utils::DateTime modificationTime; // UTC
    std::optional<QString> md5Hash;
    std::optional<QString> xxHash;
    std::optional<QString> encryptedKey;
    qint64 errorCount = 0; // failed download attempts of the machine

    // "filePath", "bytes" and "modificationTime" are required; all nine keys are written.
    KESTRANE_RECORD(TransferFile)

    // The same file with another status.
    TransferFile copyWith(std::optional<TransferStatus> newStatus) const;

    bool operator==(const TransferFile &other) const;
};

size_t qHash(const TransferFile &file, size_t seed = 0);

// The document id of a file path: "Day1/Sub/A.mov" is "Day1|Sub|A.mov".
QString transferDocumentId(const QString &filePath);

} // namespace kestrane::transfer
