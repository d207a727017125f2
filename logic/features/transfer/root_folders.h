#pragma once
// Where the upload and download folder trees of this machine begin. Changing a root stores it
// and restarts the transfers that work below it.

#include <QString>
#include <QCoroTask>

namespace kestrane::transfer
{

class IRootFolders
{
public:
    virtual ~IRootFolders() = default;
    virtual QCoro::Task<void> setUploadRootFolder(QString path) = 0;
    virtual QCoro::Task<void> setDownloadRootFolder(QString path) = 0;
};

} // namespace kestrane::transfer
