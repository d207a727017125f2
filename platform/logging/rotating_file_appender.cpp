/*
 * Turns each record into UTF-8 bytes and appends them through one QFile, which is opened on demand
 * and closed by the idle timer, a failed write or a rotation. append() checks the size after its
 * own write, and rotate() calls append() for its note, so the two re-enter each other; m_checking
 * keeps the inner call from starting another check. Write and rename failures go to report() and
 * not to the caller.
 */
#include "logging/rotating_file_appender.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

namespace kestrane::logging
{

RotatingFileAppender::RotatingFileAppender(QString path, Options options)
    : m_path(std::move(path))
    , m_rotateAtSize(options.rotateAtSize)
    , m_clock(options.clock ? *options.clock : async::defaultClock())
    , m_formatter(options.formatter ? std::move(options.formatter)
                                    : std::make_shared<OurLogRecordFormatter>())
    , m_reportProblem(std::move(options.reportProblem))
{
    const QDir folder = QFileInfo(m_path).absoluteDir();
    if (!folder.exists()) {
        throw std::runtime_error(
            "The folder of the log file does not exist: " + folder.absolutePath().toStdString());
    }
    // A file left too large by an earlier run rotates here, before the first record. This also
    // sets m_nextCheck, which append() compares with.
    checkSize();
}

RotatingFileAppender::~RotatingFileAppender()
{
    // The timer's callback captures this, so it must not outlive the object.
    m_idleTimer.cancel();
    closeFile();
}

QString RotatingFileAppender::olderFilePath(int n) const
{
    return m_path + QLatin1Char('.') + QString::number(n);
}

void RotatingFileAppender::append(const LogRecord &record)
{
    QString text;
    m_formatter->formatToStringBuffer(record, text);
    text += QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();

    bool written = writeBytes(bytes);
    if (!written) {
        // Start over with a fresh handle and try once more.
        closeFile();
        written = writeBytes(bytes);
    }
    if (!written) {
        report(QStringLiteral("Could not write a record to the log file %1: %2")
                   .arg(m_path, m_file.errorString()));
        closeFile();
    }
    m_idleTimer = m_clock.singleShot(
        std::chrono::duration_cast<async::Duration>(kIdleClose), [this] { closeFile(); });
    // The note from rotate() arrives here while the check is still due. Without the m_checking
    // test, a limit smaller than the note would rotate again and again.
    if (!m_checking && m_clock.monotonicNow() >= m_nextCheck)
        checkSize();
}

bool RotatingFileAppender::ensureOpen()
{
    if (m_file.isOpen())
        return true;
    m_file.setFileName(m_path);
    // Unbuffered: each record goes to the file at once, and a failed write leaves nothing behind
    // in a buffer to be written twice. The log is the user's alone: a new file is made owner-only,
    // and a file that others could read becomes so.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, ownerOnly))
        return false;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    // The permissions given to open() apply only to a file it creates, so an existing file is
    // tested here. A failure is reported, but the record is still written.
    if ((m_file.permissions() & others) && !m_file.setPermissions(ownerOnly))
        report(QStringLiteral("Could not make the log file %1 owner-only").arg(m_path));
    return true;
}

bool RotatingFileAppender::writeBytes(const QByteArray &bytes)
{
    if (!ensureOpen())
        return false;
    // write() returns -1 on an error and can return less than asked, so only the full count is a
    // success.
    return m_file.write(bytes) == bytes.size();
}

void RotatingFileAppender::closeFile()
{
    if (!m_file.isOpen())
        return;
    if (!m_file.flush())
        report(QStringLiteral("Could not write to the log file %1: %2")
                   .arg(m_path, m_file.errorString()));
    m_file.close();
}

void RotatingFileAppender::checkSize()
{
    m_checking = true;
    // Made anew for each check, since a QFileInfo object caches the size it has read.
    const QFileInfo info(m_path);
    if (info.exists() && info.size() >= m_rotateAtSize)
        rotate();
    m_checking = false;
    m_nextCheck = m_clock.monotonicNow()
        + std::chrono::duration_cast<std::chrono::microseconds>(kCheckInterval);
}

void RotatingFileAppender::rotate()
{
    // Closed before the renames, so that they also work where open files cannot be renamed.
    closeFile();
    // Runs from the oldest name down, so that each file moves into a place already vacated: ".2"
    // to ".3", ".1" to ".2", then at n == 0 the current file to ".1". Upwards, ".1" would be
    // removed before it had moved.
    for (int n = kOlderFiles - 1; n >= 0; --n) {
        const QString from = n == 0 ? m_path : olderFilePath(n);
        const QString to = olderFilePath(n + 1);
        if (!QFile::exists(from))
            continue;
        // QFile::rename() does not overwrite, so an existing target has to go first.
        if (QFile::exists(to) && !QFile::remove(to))
            report(QStringLiteral("Could not remove the old log file %1").arg(to));
        if (!QFile::rename(from, to))
            report(QStringLiteral("Could not rename the log file %1 to %2").arg(from, to));
    }
    append(LogRecord { Level::Info, QStringLiteral("Rotated log."), QStringLiteral("_"),
        m_clock.now(), std::nullopt, QString() });
}

void RotatingFileAppender::report(const QString &problem) const
{
    if (m_reportProblem) {
        m_reportProblem(problem);
        return;
    }
    std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace kestrane::logging
