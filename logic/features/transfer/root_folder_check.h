#pragma once
// The upload and download roots must be two separate folder trees: the uploader moves and the
// downloader deletes files below its own root, so neither may work inside the other's.

#include <QString>

#include <stdexcept>

namespace kestrane::transfer
{

class RootFolderError : public std::runtime_error
{
public:
    explicit RootFolderError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Throws RootFolderError when a folder is empty, or when both are the same folder or one lies
// inside the other (links followed where the folders exist).
void checkRootFolders(const QString &uploadRoot, const QString &downloadRoot);

} // namespace kestrane::transfer
