// The settings page's face on fakes: the sections by role, the aspect ratio's two texts and the
// editor's refusals, the identity line and its one merge, the consent switches, and the
// migration's undo (refused once a machine claimed the project).

#include "async/testing/run_task.h"
#include "async/testing/texts.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "features/settings/settings_page_model.h"
#include "features/settings/testing/fake_settings_services.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "utils/testing/english_texts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kestrane::settings
{
namespace
{

using namespace std::chrono_literals;
using namespace kestrane::test_support;
using users::Permission;

// The rows together give the rule: "version" and "user" need no permission, "downloader" needs
// transfers, and the rest needs admin. A member with transfers alone therefore gets "downloader"
// without the "app" heading above it. The lists are compared whole, so the order counts as well.
TEST(SettingsSections, ByRole)
{
    // "downloader" is absent here because admin does not include transfers; the last row, with
    // both permissions, has it between "uploader" and "version".
    const QStringList adminSections = texts({ "currentProject", "project", "metadata", "security",
        "app", "uploader", "version", "myAccounts", "user" });
    struct Case {
        const char *who;
        QList<Permission> permissions;
        QStringList sections;
    } cases[] = {
        { "a member", { Permission::user, Permission::download }, texts({ "version", "user" }) },
        { "no rights", {}, texts({ "version", "user" }) },
        { "transfers", { Permission::transfers }, texts({ "downloader", "version", "user" }) },
        { "admin", { Permission::admin }, adminSections },
        { "admin with transfers", { Permission::admin, Permission::transfers },
            texts({ "currentProject", "project", "metadata", "security", "app", "uploader",
                "downloader", "version", "myAccounts", "user" }) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(visibleSettingsSections(c.permissions), c.sections) << c.who;
}

TEST(SettingsAspectRatio, TheEditorTakesOnlyFiniteNumbersAboveZero)
{
    // Blanks around the number are dropped, so " 2 " gives 2.0. A comma is no decimal point ("1,5"
    // is refused), and "1e400" lies beyond the range of a double, so it counts as not finite.
    struct Case {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        { "2.39", 2.39 }, { "1.778", 1.778 }, { " 2 ", 2.0 }, { "inf", std::nullopt },
        { "-inf", std::nullopt }, { "nan", std::nullopt }, { "0", std::nullopt },
        { "-1", std::nullopt }, { "", std::nullopt }, { "16:9", std::nullopt },
        { "1,5", std::nullopt }, { "1e400", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseAspectRatio(QString::fromLatin1(c.text)), c.value) << c.text;
}

// The stage supplies the fakes, the state holder and the model. gtest builds a new fixture for
// each test, so the recorded merges start empty every time.
class SettingsPageModelTest : public ::testing::Test, protected SettingsPageStage
{
protected:
    // The tests compare with English texts such as "2 active users" and "Undo", so these must be
    // loaded before the first of them runs.
    static void SetUpTestSuite() { test_support::loadEnglishTexts(); }
    void SetUp() override
    {
        startCubit([](const QString &) { return QString(); });
        messenger.setMounted(true);
        users::UserInfo me;
        me.id = QStringLiteral("me");
        me.firstName = QStringLiteral("Mia");
        // The empty last name shows how the identity line treats a missing part. The consent
        // switches are left unset, which the model reads as off.
        me.lastName = QString();
        me.email = QStringLiteral("mia@example.com");
        startModel(me);
    }
    // Delivers the project as the repository's stream would. The events must run before the caller
    // asserts, or the model could still show the earlier project.
    void show(projects::Project project)
    {
        projectsRepository.projectFeed(project.id).add(project);
        QCoreApplication::processEvents();
    }
    projects::Project sample() const
    {
        projects::Project p = projects::Project::empty();
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("Night Shoot");
        p.permissions = { Permission::admin };
        p.users = { QStringLiteral("me"), QStringLiteral("bob") };
        return p;
    }

};

TEST_F(SettingsPageModelTest, TheAspectRatioEntryAndItsEditor)
{
    show(sample()); // the default 1.77778
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(model->aspectRatioText(), QStringLiteral("1.77778"));
    EXPECT_EQ(model->aspectRatioEditText(), QStringLiteral("1.778"));
    EXPECT_EQ(model->activeUsers(), QStringLiteral("2 active users"));

    // Same project id with a new ratio: the entry keeps one decimal for a whole number ("2.0"),
    // while the editor fills up to three ("2.000").
    projects::Project wide = sample();
    wide.aspectRatio = 2.0;
    show(wide);
    EXPECT_EQ(model->aspectRatioText(), QStringLiteral("2.0"));
    EXPECT_EQ(model->aspectRatioEditText(), QStringLiteral("2.000"));

    // Besides returning false, these must write nothing: the count of one merge below would be
    // higher if any of them had reached the document.
    for (const char *bad : { "inf", "nan", "0", "-1", "wide" })
        EXPECT_FALSE(model->saveAspectRatio(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(model->saveAspectRatio(QStringLiteral("2.39")));
    // The call returns before its write is done; the merge is recorded once the events have run.
    QCoreApplication::processEvents();
    ASSERT_EQ(documents->merges.size(), 1);
    EXPECT_EQ(documents->merges[0].second.value(QStringLiteral("aspectRatio")).toDouble(), 2.39);
}

TEST_F(SettingsPageModelTest, TheWritesFollowTheProjectShown)
{
    show(sample());
    projects::Project other = sample();
    other.id = QStringLiteral("p2");
    // The id changes after the model was made, so a model that had kept "p1" from the start would
    // write to the wrong document.
    current.setCurrentProjectId(QStringLiteral("p2"));
    show(other);
    model->saveName(QStringLiteral("Day Shoot"));
    QCoreApplication::processEvents();
    ASSERT_EQ(documents->merges.size(), 1);
    EXPECT_EQ(documents->merges[0].first, QStringLiteral("p2"));
}

TEST_F(SettingsPageModelTest, TheIdentityIsOneLineAndBothNamesGoInOneMerge)
{
    // First name, last name and address are joined by single blanks. With no last name both blanks
    // remain, hence two before the address.
    EXPECT_EQ(model->identity(), QStringLiteral("Mia  <mia@example.com>"));
    EXPECT_EQ(SettingsPageModel::nameFieldError(QString()), QStringLiteral("Field can not be empty"));
    // Only a truly empty text is refused. Blanks count as content, which is why the first name "
    // " below is written untrimmed.
    EXPECT_TRUE(SettingsPageModel::nameFieldError(QStringLiteral("  ")).isEmpty());

    model->saveIdentity(QStringLiteral("Mia"), QString()); // refused by the form's check
    model->saveIdentity(QStringLiteral("  "), QStringLiteral("Meyer"));
    model->setNewsletter(true);
    model->setCrashReports(false);
    model->setAnalytics(true);
    QCoreApplication::processEvents();
    using Merge = QPair<QString, QVariantMap>;
    // Five calls give four merges: the refused identity leaves none, both names share one, and
    // each switch writes its own field alone, so it can not overwrite another with an old value.
    const QList<Merge> expected {
        { QStringLiteral("me"),
            { { QStringLiteral("firstName"), QStringLiteral("  ") },
                { QStringLiteral("lastName"), QStringLiteral("Meyer") } } },
        { QStringLiteral("me"), { { QStringLiteral("newsletter"), true } } },
        { QStringLiteral("me"), { { QStringLiteral("crashReports"), false } } },
        { QStringLiteral("me"), { { QStringLiteral("analytics"), true } } },
    };
    EXPECT_EQ(userDocuments->merges, expected);
    EXPECT_FALSE(model->newsletter()); // absent counts as off
}

TEST_F(SettingsPageModelTest, TheMigrationsUndoRestoresTheLockOnlyWhileUnclaimed)
{
    projects::Project linked = sample();
    // The project id makes the project count as linked; the lock is the value the undo has to
    // bring back.
    linked.silverstackProjectId = QStringLiteral("SS-1");
    linked.silverstackLockToUuid = QStringLiteral("UUID-OLD");
    show(linked);
    EXPECT_EQ(model->metadataSource(), QStringLiteral("Silverstack"));

    // Waits for the whole task, so the lock is cleared and the notice is up before the checks. The
    // lock is cleared through the projects repository, whereas the undo writes through the
    // settings documents.
    QCoro::waitFor(model->migrateProject());
    EXPECT_EQ(projectsRepository.locks, QStringList { QStringLiteral("lock p1 none") });
    EXPECT_EQ(messenger.text(), QStringLiteral("The machine has been unlinked"));
    EXPECT_EQ(messenger.actionLabel(), QStringLiteral("Undo"));
    messenger.triggerAction();
    QCoreApplication::processEvents();
    EXPECT_EQ(documents->restored, QStringList { QStringLiteral("p1 UUID-OLD") });

    // Another machine now holds the project. The undo must leave that claim alone: the restored
    // list stays at the one entry of the first round, and the messenger shows the refusal instead.
    documents->claimedBy = QStringLiteral("UUID-NEW");
    QCoro::waitFor(model->migrateProject());
    messenger.triggerAction();
    QCoreApplication::processEvents();
    EXPECT_EQ(documents->restored.size(), 1);
    EXPECT_EQ(messenger.text(), SettingsPageModel::kRelinkRefused);
}

} // namespace
} // namespace kestrane::settings
