#pragma once
// Named loggers and the root logger.
//
// Every logger hands its records to the root logger (name ""), which holds the one level that
// decides which records are kept (info by default) and the appenders that write them. Records
// below the level are dropped before they are made. Records reach the appenders in the order they
// were made; a record made while an appender is writing (for example by the appender itself) is
// written after the current one. Records made on another thread are handed over to the thread of
// the application object. Logging never throws: an appender's failure is printed to stderr.

#include "logging/level.h"
#include "logging/log_record.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace kestrane::logging
{

class Appender
{
public:
    virtual ~Appender() = default;
    virtual void append(const LogRecord &record) = 0;
};

class Logger
{
public:
    // The logger with this name, made on first use and kept for the life of the process. The
    // empty name is the root logger.
    static Logger &get(const QString &name);
    static Logger &root();

    const QString &name() const { return m_name; }
    bool isRoot() const { return m_name.isEmpty(); }

    bool isLoggable(Level level) const;

    void log(Level level, const QString &message, std::optional<LogError> error = std::nullopt,
        const QString &stackTrace = QString());
    // With the exception as the record's error.
    void log(Level level, const QString &message, std::exception_ptr error,
        const QString &stackTrace = QString());

    void finest(const QString &message) { log(Level::Finest, message); }
    void finer(const QString &message) { log(Level::Finer, message); }
    void fine(const QString &message) { log(Level::Fine, message); }
    void config(const QString &message) { log(Level::Config, message); }
    void info(const QString &message) { log(Level::Info, message); }
    void warning(const QString &message) { log(Level::Warning, message); }
    void warning(
        const QString &message, std::exception_ptr error, const QString &stackTrace = QString())
    {
        log(Level::Warning, message, error, stackTrace);
    }
    void severe(const QString &message) { log(Level::Severe, message); }
    void severe(
        const QString &message, std::exception_ptr error, const QString &stackTrace = QString())
    {
        log(Level::Severe, message, error, stackTrace);
    }
    void severe(
        const QString &message, const LogError &error, const QString &stackTrace = QString())
    {
        log(Level::Severe, message, error, stackTrace);
    }

    // Root logger only (std::logic_error on another logger): the process-wide level and appenders.
    Level level() const;
    void setLevel(Level level);
    void addAppender(std::shared_ptr<Appender> appender);
    void removeAppender(const std::shared_ptr<Appender> &appender);
    void clearAppenders();

    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

private:
    explicit Logger(QString name)
        : m_name(std::move(name))
    {
    }
    void requireRoot(const char *operation) const;

    QString m_name;
};

namespace detail
{
// True while the calling thread is inside an appender.
bool insideAppender();
} // namespace detail

} // namespace kestrane::logging
