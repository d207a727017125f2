#pragma once
// The tail of the application's current log file that a support request carries.

#include <QString>
#include <QStringView>

#include <stdexcept>

namespace kestrane::help
{

// The number of characters (UTF-16 code units) of the log that a support request carries.
inline constexpr qsizetype kSupportLogCharacters = 8'388'608;

// The log file cannot be read (missing, unreadable).
class LogReadError : public std::runtime_error
{
public:
    explicit LogReadError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// "KESTRANE.log" in the application-support folder (the platform's path provider, else the
// application's data location).
QString currentLogFilePath();

// The last `maxCharacters` UTF-16 code units of text (all of it when it is not longer).
QString lastCharacters(QStringView text, qsizetype maxCharacters);

// The last `maxCharacters` UTF-16 code units of the file read as UTF-8: the same text as decoding
// the whole file and keeping its end, but only the part of the file that can hold them is read.
// Throws LogReadError.
QString readLogTail(const QString &path, qsizetype maxCharacters = kSupportLogCharacters);

} // namespace kestrane::help
