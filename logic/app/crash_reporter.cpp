/*
 * Sorts QML messages and escaped exceptions into log records on the root logger and, for errors,
 * crash reports. Both handlers log first and then call the one replaceable reporter, so an error
 * is in the log even when no reporter is set.
 */
#include "app/crash_reporter.h"

#include "firebase/crashlytics/firebase_crashlytics.h"
#include "logging/logger.h"

#include <QRegularExpression>

namespace kestrane::app
{

const QString kUncaughtErrorPrefix = QStringLiteral("Uncaught error: ");

namespace
{

// Made at first use and empty until a reporter is set; an empty one makes reportCrash() do
// nothing.
CrashReporter &reporter()
{
    static CrashReporter r;
    return r;
}

logging::Logger &crashReporterRoot()
{
    return logging::Logger::root();
}

} // namespace

void setCrashReporter(CrashReporter r)
{
    reporter() = std::move(r);
}

void reportCrash(const logging::LogError &error, bool fatal)
{
    if (reporter())
        reporter()(error, fatal);
}

void installCrashReporter(firebase::FirebaseCrashlytics &crashlytics)
{
    // The client is captured by reference, so it must outlive this reporter or be replaced through
    // setCrashReporter() before it goes.
    setCrashReporter([&crashlytics](const logging::LogError &error, bool fatal) {
        crashlytics.recordError(error.typeName, error.text, error.stackTrace, fatal);
    });
}

bool isQmlError(const QQmlError &message)
{
    if (message.messageType() == QtCriticalMsg || message.messageType() == QtFatalMsg)
        return true;
    // An exception that left QML or JavaScript code is described by its error type.
    static const QRegularExpression thrown(
        QStringLiteral("^(Error|TypeError|ReferenceError|RangeError|SyntaxError|EvalError|URIError|"
                       "AggregateError|InternalError)(:|$)"));
    // The name must start the text and be followed by a colon or the end: "Error: no project"
    // matches, "Errors are shown below" does not.
    return thrown.match(message.description()).hasMatch();
}

void recordFrameworkErrors(const QList<QQmlError> &messages)
{
    for (const QQmlError &message : messages) {
        if (isQmlError(message)) {
            // The third field, the stack trace, stays empty here.
            const logging::LogError error { QStringLiteral("QQmlError"), message.toString(),
                QString() };
            crashReporterRoot().severe(QString(), error);
            reportCrash(error, true);
        } else if (message.messageType() == QtWarningMsg) {
            crashReporterRoot().warning(message.toString());
        } else if (message.messageType() == QtInfoMsg) {
            crashReporterRoot().info(message.toString());
        } else {
            crashReporterRoot().fine(message.toString()); // below the log's level: dropped
        }
    }
}

void guardError(std::exception_ptr error)
{
    const logging::LogError logError = logging::LogError::fromException(error);
    crashReporterRoot().severe(kUncaughtErrorPrefix + logError.text, logError, logError.stackTrace);
    reportCrash(logError, false);
}

} // namespace kestrane::app
