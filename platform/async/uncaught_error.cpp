/*
 * Keeps one process-wide handler for uncaught errors and passes reported errors to it, or to
 * stderr while none is set. Installing a handler returns the one before it, so that a caller can
 * restore it later. Both paths reach the shared handler under the same mutex.
 */
#include "async/uncaught_error.h"

#include "async/error_text.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace kestrane::async
{

namespace
{

QMutex &handlerMutex()
{
    static QMutex mutex;
    return mutex;
}

UncaughtErrorHandler &installedHandler()
{
    static UncaughtErrorHandler handler;
    return handler;
}

void printToStderr(std::exception_ptr error)
{
    const ErrorDescription description = describeError(error);
    // Without a message the type name stands alone, with no trailing colon.
    const QByteArray text = description.text.isEmpty()
        ? description.typeName.toUtf8()
        : (description.typeName + QStringLiteral(": ") + description.text).toUtf8();
    std::fprintf(stderr, "Uncaught error: %s\n", text.constData());
    std::fflush(stderr);
}

} // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    QMutexLocker lock(&handlerMutex());
    UncaughtErrorHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

void reportUncaughtError(std::exception_ptr error) noexcept
{
    if (!error)
        return;
    UncaughtErrorHandler handler;
    {
        // Only the copy is made under the lock. The mutex is not recursive, so a handler that
        // itself installs another one would deadlock if it were called while locked.
        QMutexLocker lock(&handlerMutex());
        handler = installedHandler();
    }
    try {
        if (handler)
            handler(error);
        else
            printToStderr(error);
    } catch (...) {
        // The handler is the last resort; nothing is left to report its own failure to.
    }
}

} // namespace kestrane::async
