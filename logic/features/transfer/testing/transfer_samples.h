#pragma once
// A file of a transfer for the tests: 10 bytes at a path whose first folder is its root, queued
// unless the test says otherwise (none: the status is not known yet).

#include "features/transfer/transfer_file.h"

#include <QString>

#include <optional>

namespace kestrane::test_support
{

inline transfer::TransferFile transferFile(const char *path,
    std::optional<transfer::TransferStatus> status = transfer::TransferStatus::queued)
{
    transfer::TransferFile f;
    f.filePath = QString::fromLatin1(path);
    f.rootDirectory = f.filePath.section(u'/', 0, 0);
    f.bytes = 10;
    f.status = status;
    return f;
}

} // namespace kestrane::test_support
