// Every QML file of the program compiles against the QML modules installed on this machine, and
// every platform dialog that the pages use opens with the dialog's own QML. A module that
// scripts/setup does not install fails here, not in front of a person.

#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace kestrane::app
{
namespace
{

const QString kModuleRoot = QStringLiteral(":/qt/qml/Kestrane");

// The messages Qt prints while a test runs; the QML engine reports a missing module and a file
// that does not load only this way when the failure happens inside a platform dialog.
class MessageLog
{
public:
    MessageLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&MessageLog::record);
    }
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList loadFailures() const
    {
        static const QRegularExpression failure(QStringLiteral(
            "is not installed|is not a type|Failed to load|failed to load|No such file|"
            "Cannot assign|Type .* unavailable|Unable to create"));
        QStringList found;
        for (const QString &message : m_messages) {
            if (failure.match(message).hasMatch())
                found << message;
        }
        return found;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_current != nullptr) {
            s_current->m_messages << message;
            if (s_current->m_previous != nullptr)
                s_current->m_previous(type, context, message);
        }
    }
    static inline MessageLog *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};

QStringList programQmlFiles()
{
    QStringList files;
    QDirIterator it(kModuleRoot, {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

QString textOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString errorsOf(const QQmlComponent &component)
{
    QStringList lines;
    for (const QQmlError &error : component.errors())
        lines << error.toString();
    return lines.join(QLatin1Char('\n'));
}

std::unique_ptr<QQmlEngine> programEngine()
{
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    return engine;
}

// Waits, bounded, until the component has left the loading state.
bool settled(QQmlComponent &component)
{
    return QTest::qWaitFor([&] { return !component.isLoading(); }, 30000);
}

TEST(QmlFiles, TheProgramHasItsPagesAndDialogsInTheModule)
{
    const QStringList files = programQmlFiles();
    // The module carries the program's screens: a broken resource path would make the load test
    // below pass on nothing.
    ASSERT_GT(files.size(), 50);
    const auto has = [&](const QString &name) {
        return std::any_of(files.begin(), files.end(),
                           [&](const QString &f) { return f.endsWith(name); });
    };
    EXPECT_TRUE(has(QStringLiteral("/App.qml")));
    EXPECT_TRUE(has(QStringLiteral("/SettingsPage.qml")));
    EXPECT_TRUE(has(QStringLiteral("/VellixMissingFilesPage.qml")));
}

TEST(QmlFiles, EveryFileOfTheProgramLoadsWithTheInstalledModules)
{
    MessageLog log;
    auto engine = programEngine();
    QStringList failures;
    for (const QString &path : programQmlFiles()) {
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc") + path),
                                QQmlComponent::PreferSynchronous);
        if (!settled(component) || component.isError())
            failures << path + QStringLiteral(":\n") + errorsOf(component);
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.loadFailures().isEmpty())
        << log.loadFailures().join(QLatin1Char('\n')).toStdString();
}

// The dialogs of QtQuick.Dialogs as the pages declare them. Where the platform has no dialog of
// its own, each one is drawn by Qt's own QML, with the modules that QML imports.
struct PlatformDialog
{
    const char *type;
    const char *declaration;
};

const PlatformDialog kPlatformDialogs[] = {
    {"FolderDialog", "FolderDialog { id: dialog }"},
    {"FileDialog", "FileDialog { id: dialog; fileMode: FileDialog.SaveFile }"},
};

TEST(QmlFiles, TheTableCoversEveryPlatformDialogThePagesUse)
{
    static const QRegularExpression dialogUse(
        QStringLiteral("\\b(FolderDialog|FileDialog|MessageDialog|ColorDialog|FontDialog)\\s*\\{"));
    QSet<QString> known;
    for (const PlatformDialog &dialog : kPlatformDialogs)
        known << QString::fromLatin1(dialog.type);
    QStringList unknown;
    for (const QString &path : programQmlFiles()) {
        const QString text = textOf(path);
        if (!text.contains(QStringLiteral("import QtQuick.Dialogs")))
            continue;
        auto matches = dialogUse.globalMatch(text);
        while (matches.hasNext()) {
            const QString type = matches.next().captured(1);
            if (!known.contains(type))
                unknown << path + QStringLiteral(": ") + type;
        }
    }
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QLatin1Char('\n')).toStdString();
}

TEST(QmlFiles, EveryPlatformDialogOpensWithItsOwnQml)
{
    for (const PlatformDialog &dialog : kPlatformDialogs) {
        SCOPED_TRACE(dialog.type);
        MessageLog log;
        auto engine = programEngine();
        QQmlComponent component(engine.get());
        const QByteArray source = QByteArrayLiteral("import QtQuick\n"
                                                    "import QtQuick.Dialogs\n"
                                                    "Window {\n"
                                                    "    width: 800; height: 600; visible: true\n"
                                                    "    property alias dialog: dialog\n    ") +
                                  dialog.declaration + QByteArrayLiteral("\n}\n");
        component.setData(source, QUrl(QStringLiteral("qrc:/dialog_probe.qml")));
        ASSERT_TRUE(settled(component));
        ASSERT_FALSE(component.isError()) << errorsOf(component).toStdString();
        std::unique_ptr<QObject> window(component.create());
        ASSERT_NE(window, nullptr) << errorsOf(component).toStdString();
        auto *object = window->property("dialog").value<QObject *>();
        ASSERT_NE(object, nullptr);

        QMetaObject::invokeMethod(object, "open");
        EXPECT_TRUE(QTest::qWaitFor([&] { return object->property("visible").toBool(); }, 30000))
            << log.loadFailures().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.loadFailures().isEmpty())
            << log.loadFailures().join(QLatin1Char('\n')).toStdString();
        QMetaObject::invokeMethod(object, "close");
    }
}

} // namespace
} // namespace kestrane::app
