#pragma once
// The data folder of kestrane-cloud: every file it keeps lies below it. Files are replaced whole
// (QSaveFile), so a crash never leaves half a file behind.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrane::cloud
{

class DataFolder
{
public:
    // Creates the folder when it is missing (std::runtime_error when that fails).
    explicit DataFolder(QString root);

    const QString &root() const { return m_root; }
    // root + "/" + relative, with the folders on the way created.
    QString path(const QString &relative) const;

    // Writes bytes to the file atomically; owner-only files get mode 0600. Throws
    // std::runtime_error with the reason when the write fails.
    void write(const QString &relative, const QByteArray &bytes, bool ownerOnly = false) const;
    void writeJson(
        const QString &relative, const QJsonObject &object, bool ownerOnly = false) const;
    // nullopt when the file does not exist; throws when it exists but cannot be read.
    std::optional<QByteArray> read(const QString &relative) const;
    // nullopt when missing; throws when it is not a JSON object (a damaged file is never taken
    // for an empty one).
    std::optional<QJsonObject> readJson(const QString &relative) const;
    bool remove(const QString &relative) const;
    // Moves file (on the data folder's file system) to relative, replacing what is there in one
    // step. Throws std::runtime_error with the reason when that fails.
    void adopt(const QString &relative, const QString &file) const;

    // The folder's signing secret (32 random bytes), made at the first call and kept in
    // "secret.key" (mode 0600).
    QByteArray secret() const;

private:
    QString m_root;
    mutable QByteArray m_secret;
};

} // namespace kestrane::cloud
