// The error guard and the framework's error handler: their log records, and the crash reports
// they write through the cloud's crash-report client.

#include "app/crash_reporter.h"

#include "async/tasks.h"
#include "async/uncaught_error.h"
#include "firebase/crashlytics/firebase_crashlytics.h"
#include "logging/logger.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrane;

namespace
{

// Keeps copies of the records, so tests can count and read them later.
struct Records : logging::Appender {
    std::vector<logging::LogRecord> all;
    void append(const logging::LogRecord &record) override { all.push_back(record); }
};

// A file that cannot be opened gives an empty object, and the checks on its fields then fail.
QJsonObject readReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A crash-report client of its own with collection on, installed for the test, and the error
// guard as the handler of uncaught errors.
struct CrashReportFixture : ::testing::Test {
    // Declared before the client, whose path lies in it, so the folder is made first and removed
    // last.
    QTemporaryDir dir;
    firebase::FirebaseCrashlytics crashlytics { dir.filePath(QStringLiteral("crash_reports")) };
    std::shared_ptr<Records> records = std::make_shared<Records>();
    // The handler that was in place before the test, put back in TearDown().
    async::UncaughtErrorHandler previous;

    void SetUp() override
    {
        crashlytics.setCrashlyticsCollectionEnabled(true);
        app::installCrashReporter(crashlytics);
        // Replaces the process-wide handler, so errors from detached tasks and guarded callbacks
        // reach guardError().
        previous = async::setUncaughtErrorHandler(&app::guardError);
        logging::Logger::root().addAppender(records);
    }
    void TearDown() override
    {
        logging::Logger::root().removeAppender(records);
        async::setUncaughtErrorHandler(previous);
        // The installed reporter refers to this fixture's client and must be dropped before the
        // client is destroyed.
        app::setCrashReporter({});
    }
    // Root records are recognised by their empty logger name, which leaves out those of named
    // loggers such as "App".
    std::vector<logging::LogRecord> rootRecords(logging::Level level) const
    {
        std::vector<logging::LogRecord> out;
        for (const auto &r : records->all)
            if (r.loggerName.isEmpty() && r.level == level)
                out.push_back(r);
        return out;
    }
};

// Fails once `trigger` is renamed: after a suspension, when nobody awaits it any more.
QCoro::Task<void> failWhenRenamed(QObject *trigger)
{
    // The task suspends here until the object's name changes, so the exception is thrown from the
    // event's continuation and not from the call that started it.
    co_await qCoro(trigger, &QObject::objectNameChanged);
    throw std::runtime_error("the bin has no clips");
}

} // namespace

TEST_F(CrashReportFixture, AnErrorLeftByAsynchronousWorkIsLoggedAndReportedAsNonFatal)
{
    QObject trigger;
    async::startDetached(failWhenRenamed(&trigger));
    // The task is still waiting for the rename, so nothing has failed yet.
    EXPECT_TRUE(crashlytics.reports().isEmpty());
    trigger.setObjectName(QStringLiteral("go"));
    // Processes events for at most 100 rounds and stops at the first report. If none comes, the
    // size check below fails instead of the test hanging.
    for (int i = 0; i < 100 && crashlytics.reports().isEmpty(); ++i)
        QCoreApplication::processEvents();

    const QStringList reports = crashlytics.reports();
    ASSERT_EQ(reports.size(), 1);
    const QJsonObject report = readReport(reports.front());
    // The fallback is true, so a report without the field fails the check too.
    EXPECT_FALSE(report.value(QStringLiteral("fatal")).toBool(true));
    EXPECT_EQ(
        report.value(QStringLiteral("reason")).toString(), QStringLiteral("the bin has no clips"));
    // Only a part of the name is compared, because the spelling of a C++ type name differs between
    // compilers.
    EXPECT_TRUE(
        report.value(QStringLiteral("type")).toString().contains(QLatin1String("runtime_error")))
        << report.value(QStringLiteral("type")).toString().toStdString();

    const auto severe = rootRecords(logging::Level::Severe);
    ASSERT_EQ(severe.size(), 1u);
    // The prefix belongs to the message alone; the attached error keeps the bare text.
    EXPECT_EQ(severe[0].message, QStringLiteral("Uncaught error: the bin has no clips"));
    ASSERT_TRUE(severe[0].error);
    EXPECT_EQ(severe[0].error->text, QStringLiteral("the bin has no clips"));

    // The same from a callback of the event loop that goes through the guard.
    async::invokeGuarded([] { throw std::logic_error("no such page"); });
    // One report from the task and one from the callback. No events are processed in between, so
    // the guard must report before it returns.
    EXPECT_EQ(crashlytics.reports().size(), 2);
}

TEST_F(CrashReportFixture, WithCollectionOffTheErrorIsLoggedButNoReportIsKept)
{
    // Overrides the setting made in SetUp(); the reporter stays installed, so it is the client
    // that keeps nothing.
    crashlytics.setCrashlyticsCollectionEnabled(false);
    async::invokeGuarded([] { throw std::runtime_error("offline"); });
    EXPECT_TRUE(crashlytics.reports().isEmpty());
    EXPECT_EQ(rootRecords(logging::Level::Severe).size(), 1u);
}

// The messages of a real engine: what QML code throws is a fatal framework error; a binding loop
// is a warning.
TEST_F(CrashReportFixture, QmlErrorsAreFatalFrameworkErrorsAndWarningsAreOnlyLogged)
{
    QQmlEngine engine;
    // Stops the engine from printing the provoked warnings; the warnings signal is still emitted.
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(&engine, &QQmlEngine::warnings, &app::recordFrameworkErrors);
    // Each source is valid QML that goes wrong only when its bindings or handlers run.
    struct Case {
        const char *what;
        QByteArray qml;
        bool error;
    } cases[] = {
        { "a type error in a binding",
            "import QtQuick\nItem { property var record: null; width: record.width }\n", true },
        { "an error thrown by a handler",
            "import QtQuick\nItem { Component.onCompleted: { throw new Error(\"no project\") } }\n",
            true },
        { "a reference to nothing", "import QtQuick\nItem { width: missingThing.width }\n", true },
        { "a binding loop",
            "import QtQuick\nItem { property int a: b + 1; property int b: a + 1 }\n", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reports and records add up over the cases, so each case is measured against the counts
        // before it.
        const qsizetype reportsBefore = crashlytics.reports().size();
        const size_t severeBefore = rootRecords(logging::Level::Severe).size();
        const size_t warningsBefore = rootRecords(logging::Level::Warning).size();
        QQmlComponent component(&engine);
        component.setData(c.qml, QUrl(QStringLiteral("qrc:/case.qml")));
        // Compilation must succeed, or the case would test a load error instead of a runtime one.
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // A failing binding or handler does not stop creation, so an object is expected in the
        // error cases too.
        std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object);
        QCoreApplication::processEvents();
        if (c.error) {
            ASSERT_EQ(crashlytics.reports().size(), reportsBefore + 1);
            // The newest report is taken from the end of the list.
            const QJsonObject report = readReport(crashlytics.reports().last());
            // Here the fallback is false, so a missing field fails the check, as above.
            EXPECT_TRUE(report.value(QStringLiteral("fatal")).toBool());
            EXPECT_EQ(report.value(QStringLiteral("type")).toString(), QStringLiteral("QQmlError"));
            const auto severe = rootRecords(logging::Level::Severe);
            ASSERT_EQ(severe.size(), severeBefore + 1);
            EXPECT_TRUE(severe.back().message.isEmpty());
            // An error must take the severe branch alone and not be logged a second time as a
            // warning.
            EXPECT_EQ(rootRecords(logging::Level::Warning).size(), warningsBefore);
        } else {
            EXPECT_EQ(crashlytics.reports().size(), reportsBefore);
            EXPECT_EQ(rootRecords(logging::Level::Severe).size(), severeBefore);
            const auto warnings = rootRecords(logging::Level::Warning);
            // More than one warning is allowed, since a and b depend on each other and the loop
            // may be noticed at several points.
            ASSERT_GT(warnings.size(), warningsBefore);
            EXPECT_TRUE(warnings.back().message.contains(QLatin1String("Binding loop")))
                << warnings.back().message.toStdString();
        }
    }
}

// The handler's classification, for the kinds of messages the engine sends.
TEST(FrameworkErrors, OnlyErrorsCountAsFrameworkErrors)
{
    // The type and the text are varied separately: "Cannot create the page" counts only through
    // its critical level, while the JavaScript errors arrive as warnings and count only through
    // their first word.
    struct Case {
        const char *description;
        QtMsgType type;
        bool error;
    } cases[] = {
        { "TypeError: Cannot read property 'width' of null", QtWarningMsg, true },
        { "ReferenceError: missingThing is not defined", QtWarningMsg, true },
        { "Error: no project", QtWarningMsg, true },
        { "RangeError: Maximum call stack size exceeded.", QtWarningMsg, true },
        { "Cannot create the page", QtCriticalMsg, true },
        { "QML Item: Binding loop detected for property \"a\"", QtWarningMsg, false },
        { "Binding loop detected for property \"width\"", QtWarningMsg, false },
        { "Property 'color' is deprecated, use 'palette' instead", QtWarningMsg, false },
        { "Unable to assign [undefined] to QString", QtWarningMsg, false },
        { "Errors are shown below", QtWarningMsg, false }, // a word, not an error's type
        { "Loaded the page", QtInfoMsg, false },
    };
    for (const Case &c : cases) {
        QQmlError message;
        message.setDescription(QString::fromLatin1(c.description));
        message.setMessageType(c.type);
        EXPECT_EQ(app::isQmlError(message), c.error) << c.description;
    }
}
