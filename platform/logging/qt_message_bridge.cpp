/*
 * Takes over Qt's process-wide message hook and passes what arrives there to the Logger for its
 * category. The handler found at installation is kept at file level, because fatal messages still
 * go to it and removal puts it back.
 */
#include "logging/qt_message_bridge.h"

#include "logging/logger.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace kestrane::logging
{

namespace
{

QtMessageHandler g_previous = nullptr;
bool g_installed = false;

void bridge(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg || detail::insideAppender()) {
        if (g_previous) {
            g_previous(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            std::fflush(stderr);
        }
        return;
    }
    Level level = Level::Fine;
    switch (type) {
    case QtDebugMsg:
        level = Level::Fine;
        break;
    case QtInfoMsg:
        level = Level::Info;
        break;
    case QtWarningMsg:
        level = Level::Warning;
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        level = Level::Severe;
        break;
    }
    // The category pointer can be null, so that is tested before strcmp() reads it.
    const bool defaultCategory = !context.category || std::strcmp(context.category, "default") == 0;
    Logger &logger
        = Logger::get(defaultCategory ? QStringLiteral("qt") : QString::fromUtf8(context.category));
    logger.log(level, message);
}

} // namespace

void installQtMessageBridge()
{
    // A second installation would get bridge() itself back as the previous handler, and a fatal
    // message would then call it without end.
    if (g_installed)
        return;
    g_previous = qInstallMessageHandler(bridge);
    g_installed = true;
}

void removeQtMessageBridge()
{
    if (!g_installed)
        return;
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_installed = false;
}

} // namespace kestrane::logging
