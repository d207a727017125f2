/*
 * Carries records from the named loggers to the root's appenders. Logging checks the level, stamps
 * the record on the calling thread, and then dispatches it directly or posts it to the application
 * object's thread. Dispatch feeds one queue, which keeps the order when appenders log themselves.
 * Loggers live in a registry behind a mutex, while the level is atomic so that it can be tested
 * from other threads.
 */
#include "logging/logger.h"

#include "async/clock.h"
#include "async/error_text.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <vector>

namespace kestrane::logging
{

namespace
{

struct Registry {
    QMutex mutex;
    QHash<QString, Logger *> loggers; // kept for the life of the process
};

// The registry is allocated once and not deleted, so references to loggers stay valid even in
// destructors that run at process exit.
Registry &registry()
{
    static Registry *instance = new Registry;
    return *instance;
}

// The root logger's level and appenders, and the queue of records waiting for the appenders.
// Used on the thread of the application object only (records from other threads are posted).
struct Root {
    // The level is held twice: the atomic number serves isLoggable, and the full Level, with its
    // name, is what level() returns. A change has to write both.
    std::atomic<int> level { Level::Info.value };
    Level levelValue = Level::Info;
    std::vector<std::shared_ptr<Appender>> appenders;
    std::deque<LogRecord> queue;
    bool dispatching = false;
};

Root &rootState()
{
    static Root *instance = new Root;
    return *instance;
}

thread_local bool t_insideAppender = false;

void printAppenderFailure(const char *what)
{
    std::fprintf(stderr, "Log appender failed: %s\n", what);
    std::fflush(stderr);
}

// Only the outermost call runs the loop. If an appender logs B while A is being written, the
// nested call just queues B and returns; the loop then finishes A for the remaining appenders
// before it starts B.
void dispatch(LogRecord record)
{
    Root &root = rootState();
    root.queue.push_back(std::move(record));
    if (root.dispatching)
        return;
    root.dispatching = true;
    while (!root.queue.empty()) {
        const LogRecord next = std::move(root.queue.front());
        root.queue.pop_front();
        // The copied shared pointers also keep a detached appender alive until its turn is over.
        const auto appenders = root.appenders; // an appender may detach itself while writing
        for (const auto &appender : appenders) {
            t_insideAppender = true;
            try {
                appender->append(next);
            } catch (const std::exception &e) {
                printAppenderFailure(e.what());
            } catch (...) {
                printAppenderFailure("unknown error");
            }
            // Cleared after a failure too, since both handlers end here. A nested dispatch returns
            // before the loop and so cannot clear the flag early.
            t_insideAppender = false;
        }
    }
    root.dispatching = false;
}

// Without an application object there is no thread to post to, so the calling thread counts as the
// owner and writes directly.
bool onOwnerThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || app->thread() == QThread::currentThread();
}

} // namespace

bool detail::insideAppender()
{
    return t_insideAppender;
}

Logger &Logger::get(const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // A reference into the hash: a new name inserts a null pointer, and the assignment below fills
    // that very entry. It is used only while the lock is held, as a later insertion may move the
    // entries.
    Logger *&logger = r.loggers[name];
    if (!logger)
        logger = new Logger(name);
    return *logger;
}

Logger &Logger::root()
{
    // Looked up once, so later calls do not take the registry's mutex.
    static Logger &instance = get(QString());
    return instance;
}

bool Logger::isLoggable(Level level) const
{
    return level.value >= rootState().level.load();
}

void Logger::log(
    Level level, const QString &message, std::optional<LogError> error, const QString &stackTrace)
{
    if (!isLoggable(level))
        return;
    // The time is taken here, so a posted record shows when it was made, not when it was
    // delivered.
    LogRecord record { level, message, m_name, async::defaultClock().now(), std::move(error),
        stackTrace };
    if (onOwnerThread()) {
        dispatch(std::move(record));
        return;
    }
    // Runs once the application thread processes its events. The lambda is mutable so that the
    // record can be moved out of it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [record = std::move(record)]() mutable { dispatch(std::move(record)); },
        Qt::QueuedConnection);
}

void Logger::log(
    Level level, const QString &message, std::exception_ptr error, const QString &stackTrace)
{
    // Tested before the exception is described, which spares a dropped record the cost of the
    // rethrow. A null exception gives a record without an error.
    if (!isLoggable(level))
        return;
    std::optional<LogError> described;
    if (error)
        described = LogError::fromException(error);
    log(level, message, std::move(described), stackTrace);
}

void Logger::requireRoot(const char *operation) const
{
    if (!isRoot()) {
        throw std::logic_error(std::string(operation) + " is for the root logger only, not for \""
            + m_name.toStdString() + "\"");
    }
}

Level Logger::level() const
{
    requireRoot("level");
    return rootState().levelValue;
}

void Logger::setLevel(Level level)
{
    requireRoot("setLevel");
    rootState().levelValue = level;
    rootState().level.store(level.value);
}

void Logger::addAppender(std::shared_ptr<Appender> appender)
{
    requireRoot("addAppender");
    // Null is ignored here, so dispatch can call each appender unchecked.
    if (appender)
        rootState().appenders.push_back(std::move(appender));
}

void Logger::removeAppender(const std::shared_ptr<Appender> &appender)
{
    requireRoot("removeAppender");
    // Compares pointers, so an appender added twice is removed in both places.
    std::erase(rootState().appenders, appender);
}

void Logger::clearAppenders()
{
    requireRoot("clearAppenders");
    rootState().appenders.clear();
}

} // namespace kestrane::logging
