#pragma once
// The two handlers that turn uncaught errors into a log record and a crash report - the framework's
// error handler (QML errors) and the error guard (errors left by asynchronous work) - and the
// crash reporter they report to.

#include "logging/log_record.h"

#include <QList>
#include <QQmlError>

#include <exception>
#include <functional>

namespace kestrane::firebase
{
class FirebaseCrashlytics;
}

namespace kestrane::app
{

using CrashReporter = std::function<void(const logging::LogError &error, bool fatal)>;

void setCrashReporter(CrashReporter reporter);
void reportCrash(const logging::LogError &error, bool fatal);

// Reports go to the cloud's crash-report client, which keeps them while its collection switch
// (the signed-in user's consent) is on.
void installCrashReporter(firebase::FirebaseCrashlytics &crashlytics);

// The prefix of the records of errors that the error guard catches.
extern const QString kUncaughtErrorPrefix;

// Whether a message of the QML engine is an error: an exception thrown by QML or JavaScript code
// (TypeError, ReferenceError, Error, ...) or a message of critical level. Binding loops, notices
// of deprecated properties and other warnings are not.
bool isQmlError(const QQmlError &message);

// The framework's error handler, for the messages of the QML engine: each error is logged at
// severe on the root logger with an empty message and reported as a fatal framework error; a
// warning is logged as a warning, a notice at info, and neither is reported.
void recordFrameworkErrors(const QList<QQmlError> &messages);

// The error guard's handler: logs at severe on the root logger and reports a non-fatal error.
// The application goes on.
void guardError(std::exception_ptr error);

} // namespace kestrane::app
