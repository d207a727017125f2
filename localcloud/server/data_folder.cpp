/*
 * Keeps files below one root folder and turns failures to create, read, write or move them into
 * exceptions that name the path. Writing and adopting go through path(), which creates missing
 * folders; reading and removing build the name themselves, so asking for a missing file leaves no
 * folders behind. The JSON methods and secret() are built on read() and write(), and secret() also
 * caches its key in the object.
 */
#include "data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace kestrane::cloud
{

// The root is made absolute once, so a later change of the working directory does not move the
// data.
DataFolder::DataFolder(QString root)
    : m_root(QDir(root).absolutePath())
{
    if (!QDir().mkpath(m_root))
        throw std::runtime_error("Cannot create the data folder " + m_root.toStdString());
}

QString DataFolder::path(const QString &relative) const
{
    const QString full = m_root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(full).absolutePath());
    return full;
}

void DataFolder::write(const QString &relative, const QByteArray &bytes, bool ownerOnly) const
{
    const QString full = path(relative);
    QSaveFile file(full);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            "Cannot write " + full.toStdString() + ": " + file.errorString().toStdString());
    // Set before any content is written, so the bytes of an owner-only file are not readable by
    // others in the meantime.
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QSaveFile writes to a temporary file and commit() renames it over the target. On a short
    // write commit() is not reached, and the earlier file stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            "Cannot write " + full.toStdString() + ": " + file.errorString().toStdString());
}

void DataFolder::writeJson(const QString &relative, const QJsonObject &object, bool ownerOnly) const
{
    write(relative, QJsonDocument(object).toJson(QJsonDocument::Indented), ownerOnly);
}

std::optional<QByteArray> DataFolder::read(const QString &relative) const
{
    QFile file(m_root + QLatin1Char('/') + relative);
    // Separates a missing file, which is a normal answer, from one that exists but cannot be
    // opened, which throws.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + file.fileName().toStdString() + ": "
            + file.errorString().toStdString());
    return file.readAll();
}

std::optional<QJsonObject> DataFolder::readJson(const QString &relative) const
{
    const std::optional<QByteArray> bytes = read(relative);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("The file " + (m_root + QLatin1Char('/') + relative).toStdString()
            + " is damaged: " + error.errorString().toStdString());
    return document.object();
}

bool DataFolder::remove(const QString &relative) const
{
    // False also when there was no such file; nothing is thrown here.
    return QFile::remove(m_root + QLatin1Char('/') + relative);
}

void DataFolder::adopt(const QString &relative, const QString &file) const
{
    const QString full = path(relative);
    // std::rename is used because QFile::rename refuses to overwrite an existing file.
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(full).constData()) != 0)
        throw std::runtime_error("Cannot move " + file.toStdString() + " to " + full.toStdString()
            + ": " + std::strerror(errno));
}

QByteArray DataFolder::secret() const
{
    if (!m_secret.isEmpty())
        return m_secret;
    const QString name = QStringLiteral("secret.key");
    if (std::optional<QByteArray> stored = read(name)) {
        const QByteArray decoded = QByteArray::fromHex(stored->trimmed());
        // A key file that decodes to fewer than 32 bytes throws instead of being replaced: a fresh
        // key would silently invalidate everything signed with the old one.
        if (decoded.size() >= 32) {
            m_secret = decoded;
            return m_secret;
        }
        throw std::runtime_error("The signing secret " + path(name).toStdString() + " is damaged");
    }
    QByteArray fresh(32, Qt::Uninitialized);
    // Eight 32-bit values fill exactly the 32 bytes, drawn from the system's random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(fresh.data()), 8);
    // Stored before it is cached: if the write throws, m_secret stays empty and no key is used
    // that a restart would lose.
    write(name, fresh.toHex(), true);
    m_secret = fresh;
    return m_secret;
}

} // namespace kestrane::cloud
