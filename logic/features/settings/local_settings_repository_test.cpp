// The machine-local settings over the preferences store (QSettings), in a folder of the test's own.

#include "features/settings/local_settings_repository.h"

#include "async/testing/task_result.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kestrane::settings
{
namespace
{

// The preferences store answers at once: every task has ended when it is returned.
template <typename T> T resultOf(QCoro::Task<T> task)
{
    return test_support::resultOf(task);
}

class LocalSettingsRepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The store's file is named after the organisation, as the program sets it.
        organisation = QCoreApplication::organizationName();
        QCoreApplication::setOrganizationName(QStringLiteral("Brennholt"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        QSettings().clear();
    }
    void TearDown() override
    {
        QSettings().clear();
        QCoreApplication::setOrganizationName(organisation);
    }

    QString organisation;

    QTemporaryDir folder;
};

// One text setting: its key, its default, and the repository's getter and setter.
struct TextSetting {
    const char *key;
    QString defaultValue;
    std::function<QCoro::Task<QString>(LocalSettingsRepository &)> get;
    std::function<QCoro::Task<void>(LocalSettingsRepository &, QString)> set;
};

const TextSetting kFolders[] = {
    { "uploadRootFolder", QStringLiteral("/tmp/KestraneUpload"),
        [](LocalSettingsRepository &r) { return r.uploadRootFolder(); },
        [](LocalSettingsRepository &r, QString v) { return r.setUploadRootFolder(std::move(v)); } },
    { "downloadRootFolder", QStringLiteral("/tmp/KestraneDownload"),
        [](LocalSettingsRepository &r) { return r.downloadRootFolder(); },
        [](LocalSettingsRepository &r, QString v) {
            return r.setDownloadRootFolder(std::move(v));
        } },
};

TEST_F(LocalSettingsRepositoryTest, FoldersDefaultAndAreSharedByEveryRepository)
{
    for (const TextSetting &s : kFolders) {
        SCOPED_TRACE(s.key);
        LocalSettingsRepository writer;
        LocalSettingsRepository reader;
        EXPECT_EQ(resultOf(s.get(reader)), s.defaultValue);
        const QString folderName = QStringLiteral("/Volumes/Shuttle/") + QLatin1String(s.key);
        resultOf(s.set(writer, folderName));
        EXPECT_EQ(resultOf(s.get(reader)), folderName);
        // In the preferences store under its own key, so other parts of the program see it too.
        EXPECT_EQ(QSettings().value(QLatin1String(s.key)).toString(), folderName);
    }
    // Each setting keeps its own value.
    LocalSettingsRepository repository;
    EXPECT_NE(resultOf(repository.uploadRootFolder()), resultOf(repository.downloadRootFolder()));
}

TEST_F(LocalSettingsRepositoryTest, BetaIsOffUntilSwitchedOnAndKeptAcrossRuns)
{
    LocalSettingsRepository repository;
    EXPECT_FALSE(resultOf(repository.betaEnabled()));
    resultOf(repository.setBetaEnabled(true));
    EXPECT_TRUE(resultOf(LocalSettingsRepository().betaEnabled()));
    // Written through to the file: a new store object (the next run) reads it back.
    QSettings file(QSettings().fileName(), QSettings::NativeFormat);
    EXPECT_TRUE(file.value(QStringLiteral("betaEnabled")).toBool());
    resultOf(repository.setBetaEnabled(false));
    EXPECT_FALSE(resultOf(repository.betaEnabled()));
}

TEST_F(LocalSettingsRepositoryTest, AStoreThatCannotBeWrittenFailsTheSetter)
{
    // A folder where the store's file should be: nothing can be written there.
    const QString file = QSettings().fileName();
    ASSERT_TRUE(QDir().mkpath(file));
    LocalSettingsRepository repository;
    EXPECT_THROW(
        resultOf(repository.setUploadRootFolder(QStringLiteral("/x"))), std::runtime_error);
    EXPECT_THROW(resultOf(repository.setBetaEnabled(true)), std::runtime_error);
    ASSERT_TRUE(QDir(file).removeRecursively());
}

} // namespace
} // namespace kestrane::settings
