#pragma once
// Writes records to a log file that rotates by size and closes when idle.
//
//   - The file is opened for appending at the first record, and again whenever a record comes
//     while it is closed. Each record is written as its text and a line break, unbuffered.
//   - Every record restarts an idle timer (120 s); when it runs out the file is closed.
//   - The size is checked once when the appender is made, and after a record is written when the
//     next check is due; the next check is due 300 s after the previous one ended.
//   - A file of rotateAtSize bytes or more (8,388,608 by default) rotates: the older files move
//     up (".2" to ".3", ".1" to ".2", the file to ".1"; the former ".3" is lost), and the record
//     "Rotated log." (info, logger "_") becomes the first record of the new file. Three older
//     files are kept. A file that is missing at a check is not rotated.
//   - A failed write closes the file, opens it again and writes the record once more; a failure
//     after that is reported (stderr by default) and the record is lost. Logging goes on.
// All timers come from the clock given in the options, else the default clock.

#include "async/clock.h"
#include "logging/formatter.h"
#include "logging/logger.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrane::logging
{

class RotatingFileAppender final : public Appender
{
public:
    static constexpr qint64 kRotateAtSize = 8'388'608;
    static constexpr int kOlderFiles = 3;
    static constexpr std::chrono::seconds kIdleClose { 120 };
    static constexpr std::chrono::seconds kCheckInterval { 300 };

    struct Options {
        qint64 rotateAtSize = kRotateAtSize;
        async::Clock *clock = nullptr; // the default clock when null
        std::shared_ptr<const LogRecordFormatter> formatter; // OurLogRecordFormatter when null
        std::function<void(const QString &problem)> reportProblem; // stderr when empty
    };

    // Throws std::runtime_error when the folder of path does not exist.
    explicit RotatingFileAppender(QString path)
        : RotatingFileAppender(std::move(path), Options())
    {
    }
    RotatingFileAppender(QString path, Options options);
    ~RotatingFileAppender() override;
    RotatingFileAppender(const RotatingFileAppender &) = delete;
    RotatingFileAppender &operator=(const RotatingFileAppender &) = delete;

    void append(const LogRecord &record) override;

    const QString &path() const { return m_path; }
    bool isOpen() const { return m_file.isOpen(); }
    // The name of an older file: path + "." + n.
    QString olderFilePath(int n) const;

private:
    bool ensureOpen();
    bool writeBytes(const QByteArray &bytes);
    void closeFile();
    void checkSize();
    void rotate();
    void report(const QString &problem) const;

    const QString m_path;
    const qint64 m_rotateAtSize;
    async::Clock &m_clock;
    std::shared_ptr<const LogRecordFormatter> m_formatter;
    std::function<void(const QString &)> m_reportProblem;
    QFile m_file;
    async::TimerHandle m_idleTimer;
    async::MonotonicTime m_nextCheck;
    bool m_checking = false;
};

} // namespace kestrane::logging
