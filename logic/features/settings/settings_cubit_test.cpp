// The settings' state holder on fakes: the first loaded state, the folder choosers (cancelled,
// chosen, refused), the beta switch with its channels and the update check half a second later on
// the fake clock, no update service, the company's changes, and the project writes.

#include "features/settings/settings_cubit.h"
#include "async/testing/run_task.h"
#include "features/settings/testing/fake_settings_services.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrane::settings
{
namespace
{

using namespace std::chrono_literals;
using namespace kestrane::test_support;

// The fakes are members and the cubit is built only in make(), so a test can fill local or
// refusedFolders beforehand and have the start-up read them. The cubit is declared after the
// clock, the local settings and the company that it uses, and so is destroyed before them.
class SettingsCubitTest : public ::testing::Test
{
protected:
    // Without updates the cubit still gets a callable function, which then returns a null service;
    // that is the case of no plugin offering one.
    void make(bool withUpdates = true)
    {
        SettingsCubit::Environment environment;
        environment.clock = &clock;
        environment.documents = documents;
        // The list is read at each call, so folders added to it after make() would be refused too.
        // An empty text means that the folder is accepted.
        environment.prepareFolder = [this](const QString &path) {
            return refusedFolders.contains(path) ? QStringLiteral("refused ") + path : QString();
        };
        environment.updates = [this, withUpdates] {
            return withUpdates ? updates : std::shared_ptr<embedding::IUpdateService>();
        };
        cubit = std::make_unique<SettingsCubit>(rootFolders, company, local, environment);
        // Connected after the construction, so the first loaded state is not in the list; the
        // tests count only what follows it.
        QObject::connect(cubit.get(), &state::CubitBase::stateChanged, cubit.get(),
            [this] { states.append(cubit->state()); });
        QCoreApplication::processEvents();
    }
    // An ASSERT cannot be used in a function that returns a value, so a wrong state is reported by
    // the EXPECT and an empty static object is returned. The test then goes on to its other checks
    // instead of reading through a null pointer.
    const SettingsState::Loaded &loaded() const
    {
        const auto *l = cubit->state().as<SettingsState::Loaded>();
        EXPECT_TRUE(l);
        static const SettingsState::Loaded none;
        return l ? *l : none;
    }

    async::FakeClock clock;
    InMemoryLocalSettings local;
    change_notifiers::CurrentCompany company;
    std::shared_ptr<RecordingRootFolders> rootFolders = std::make_shared<RecordingRootFolders>();
    std::shared_ptr<RecordingUpdateService> updates = std::make_shared<RecordingUpdateService>();
    std::shared_ptr<RecordingSettingsDocuments> documents
        = std::make_shared<RecordingSettingsDocuments>();
    QStringList refusedFolders;
    std::unique_ptr<SettingsCubit> cubit;
    QList<SettingsState> states;
};

TEST_F(SettingsCubitTest, WithNothingStoredTheDefaultFoldersAndBetaOff)
{
    make(); // the fakes answer at once: loaded within the construction
    ASSERT_TRUE(cubit->state().is<SettingsState::Loaded>());
    EXPECT_EQ(loaded().uploadRootFolder, QStringLiteral("/tmp/KestraneUpload"));
    EXPECT_EQ(loaded().downloadRootFolder, QStringLiteral("/tmp/KestraneDownload"));
    EXPECT_FALSE(loaded().betaEnabled);
    // The company's part is built from an empty company, so this test does not fix how a company
    // prints itself. The folder problems are not part of the text.
    EXPECT_EQ(cubit->state().toString(),
        QStringLiteral("SettingsState.loaded(settingOpen: SettingOpen.none, settingTitle: , "
                       "uploadRootFolder: /tmp/KestraneUpload, downloadRootFolder: "
                       "/tmp/KestraneDownload, company: ")
            + company::Company {}.toString() + QStringLiteral(", betaEnabled: false)"));
    EXPECT_EQ(SettingsState::initial().toString(), QStringLiteral("SettingsState.initial()"));
}

TEST_F(SettingsCubitTest, CancellingTheChooserChangesNothing)
{
    make();
    const SettingsState before = cubit->state();
    ScriptedFolderDialog dialog; // no answer: cancelled
    QCoro::waitFor(cubit->setUploadRootFolder(dialog));
    QCoro::waitFor(cubit->setDownloadRootFolder(dialog));
    // Shows that both choosers were really opened; otherwise the checks for no change would pass
    // without any dialog.
    EXPECT_EQ(dialog.asked, 2);
    EXPECT_EQ(cubit->state(), before);
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(rootFolders->calls.isEmpty());
}

TEST_F(SettingsCubitTest, AChosenFolderGoesThroughTheRootFoldersAndIsShown)
{
    make();
    ScriptedFolderDialog dialog;
    dialog.answers = { QStringLiteral("/data/up"), QStringLiteral("/data/down") };
    QCoro::waitFor(cubit->setUploadRootFolder(dialog));
    QCoro::waitFor(cubit->setDownloadRootFolder(dialog));
    // The fake notes which root was set along with its path, so a swap of upload and download
    // would fail here.
    EXPECT_EQ(rootFolders->calls,
        QStringList({ QStringLiteral("upload /data/up"), QStringLiteral("download /data/down") }));
    EXPECT_EQ(loaded().uploadRootFolder, QStringLiteral("/data/up"));
    EXPECT_EQ(loaded().downloadRootFolder, QStringLiteral("/data/down"));
}

TEST_F(SettingsCubitTest, AnUnsafeFolderIsSaidAndNotUsed)
{
    // Has to come before make(), as the start-up already checks the stored or default folders.
    // Only the upload default is listed, so the download line stays empty.
    refusedFolders << QStringLiteral("/tmp/KestraneUpload") << QStringLiteral("/tmp/link");
    make();
    EXPECT_EQ(loaded().uploadFolderProblem, QStringLiteral("refused /tmp/KestraneUpload"));
    EXPECT_TRUE(loaded().downloadFolderProblem.isEmpty());

    ScriptedFolderDialog dialog;
    dialog.answers = { QStringLiteral("/tmp/link"), QStringLiteral("/home/me/up") };
    QCoro::waitFor(cubit->setUploadRootFolder(dialog));
    // The refusal comes before the root folders are asked, so no transfer is restarted for a
    // folder that cannot be used.
    EXPECT_TRUE(rootFolders->calls.isEmpty());
    EXPECT_EQ(loaded().uploadFolderProblem, QStringLiteral("refused /tmp/link"));
    // The former folder stays shown although it was refused itself; only the reason changes, from
    // the one for the default to the one for the new choice.
    EXPECT_EQ(loaded().uploadRootFolder, QStringLiteral("/tmp/KestraneUpload"));

    // Takes the second scripted answer. A folder that passes is handed on and removes the reason
    // left by the refusal before it.
    QCoro::waitFor(cubit->setUploadRootFolder(dialog));
    EXPECT_EQ(rootFolders->calls, QStringList { QStringLiteral("upload /home/me/up") });
    EXPECT_TRUE(loaded().uploadFolderProblem.isEmpty());
}

TEST_F(SettingsCubitTest, OverlappingRootsAreSaidOnTheFoldersLineAndTheOldOnesStay)
{
    make();
    const QString same = QStringLiteral("The upload folder and the download folder must not be the "
                                        "same folder: /tmp/KestraneDownload");
    const QString inside = QStringLiteral("The upload folder and the download folder must not lie "
                                          "inside one another: /tmp/KestraneUpload and "
                                          "/tmp/KestraneUpload/down");
    // These refusals come from the root folders and not from prepareFolder, which accepts all
    // three paths here. The map leads from the folder asked for to the reason to show.
    rootFolders->refused = { { QStringLiteral("/tmp/KestraneDownload"), same },
        { QStringLiteral("/tmp/KestraneUpload/down"), inside } };
    ScriptedFolderDialog dialog;
    dialog.answers = { QStringLiteral("/tmp/KestraneDownload"),
        QStringLiteral("/tmp/KestraneUpload/down"), QStringLiteral("/data/down") };

    // The task is run so that an error would be seen: a refusal by the root folders has to end as
    // text in the state, not as an exception out of the task.
    EXPECT_FALSE(runTask(cubit->setUploadRootFolder(dialog)).error) << "no failure";
    EXPECT_EQ(loaded().uploadFolderProblem, same);
    EXPECT_TRUE(loaded().downloadFolderProblem.isEmpty());
    EXPECT_EQ(loaded().uploadRootFolder, QStringLiteral("/tmp/KestraneUpload"));

    EXPECT_FALSE(runTask(cubit->setDownloadRootFolder(dialog)).error) << "no failure";
    EXPECT_EQ(loaded().downloadFolderProblem, inside);
    // Each root keeps its own reason, so a refused download folder leaves the upload line as it
    // was.
    EXPECT_EQ(loaded().uploadFolderProblem, same);
    EXPECT_EQ(loaded().downloadRootFolder, QStringLiteral("/tmp/KestraneDownload"));

    // A folder that is taken clears its own line only.
    EXPECT_FALSE(runTask(cubit->setDownloadRootFolder(dialog)).error) << "no failure";
    EXPECT_EQ(loaded().downloadRootFolder, QStringLiteral("/data/down"));
    EXPECT_TRUE(loaded().downloadFolderProblem.isEmpty());
    EXPECT_EQ(loaded().uploadFolderProblem, same);
}

TEST_F(SettingsCubitTest, BetaSetsItsChannelsAtOnceAndChecksHalfASecondLater)
{
    make();
    bool done = false;
    // The closure needs a name and must outlive the task: a coroutine lambda reads its captures
    // from the closure object, which a temporary would take with it before the coroutine resumes.
    auto run = [&]() -> QCoro::Task<void> {
        co_await cubit->setBetaEnabled(true);
        done = true;
    };
    auto task = run();
    // Runs the steps up to the delay. The fake clock has not moved yet, so the flag and the
    // channels must be set while the check is still outstanding.
    QCoreApplication::processEvents();
    EXPECT_EQ(updates->channels, QStringList { QStringLiteral("beta") });
    EXPECT_TRUE(loaded().betaEnabled);
    EXPECT_EQ(local.beta, true);
    EXPECT_FALSE(updates->calls.contains(QStringLiteral("check")));
    // One millisecond before the limit nothing may happen; the next step makes it exactly 500 ms,
    // and both the check and the end of the task follow.
    clock.advance(499ms);
    EXPECT_FALSE(updates->calls.contains(QStringLiteral("check")));
    EXPECT_FALSE(done);
    clock.advance(1ms);
    EXPECT_EQ(updates->calls,
        QStringList({ QStringLiteral("channels beta"), QStringLiteral("check") }));
    EXPECT_TRUE(done);

    auto off = cubit->setBetaEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(updates->channels.isEmpty());
    EXPECT_FALSE(loaded().betaEnabled);
    clock.advance(500ms);
    // Two calls from switching on and two more from switching off: leaving the beta channel is
    // followed by a check as well.
    EXPECT_EQ(updates->calls.size(), 4);
}

TEST_F(SettingsCubitTest, WithoutAnUpdateServiceBetaIsStoredAndShownOnly)
{
    make(false);
    auto task = cubit->setBetaEnabled(true);
    // Twice the delay, so a check that was still planned would have shown itself by now.
    clock.advance(1s);
    EXPECT_TRUE(loaded().betaEnabled);
    EXPECT_EQ(local.beta, true);
    // The recording service exists in the fixture but was not handed to the cubit, so an entry
    // here would mean it was reached some other way.
    EXPECT_TRUE(updates->calls.isEmpty());
}

TEST_F(SettingsCubitTest, ACompanyChangeIsShownWithTheFoldersUnchanged)
{
    local.upload = QStringLiteral("/u");
    make();
    company::Company acme;
    acme.id = QStringLiteral("acme");
    company.setValue(acme);
    EXPECT_EQ(loaded().company.id, QStringLiteral("acme"));
    EXPECT_EQ(loaded().uploadRootFolder, QStringLiteral("/u"));
    // One change of the company gives one new state, not one for each field that the page shows.
    EXPECT_EQ(states.size(), 1);
}

TEST_F(SettingsCubitTest, TheProjectWritesAreSingleFieldMergesAndBadRatiosAreRefused)
{
    make();
    projects::Project project = projects::Project::empty();
    project.id = QStringLiteral("p1");
    // An empty name is written as it is; the cubit does not judge names, and the page's own check
    // is separate.
    cubit->saveProjectName(project, QString());
    cubit->saveProjectClient(project, QStringLiteral("ACME"));
    cubit->saveWatermark(project, true);
    // False is written as a value and not left out, so that the switch can be turned off in the
    // document.
    cubit->saveMfaRequired(project, false);
    // Infinity and NaN fail as not finite, 0 and -1 as not greater than 0. Dropping them leaves no
    // trace in the list of merges.
    for (double bad : { std::numeric_limits<double>::infinity(), std::nan(""), 0.0, -1.0 })
        cubit->saveProjectAspectRatio(project, bad);
    cubit->saveProjectAspectRatio(project, 2.39);
    // The writes are started and not awaited, so pending events run before the list is read.
    QCoreApplication::processEvents();
    using Merge = QPair<QString, QVariantMap>;
    // Nine calls leave five merges, as the four bad ratios add none. The list is compared in
    // order, and each map holds one key, so a write that carried a second field would fail.
    const QList<Merge> expected {
        { QStringLiteral("p1"), { { QStringLiteral("name"), QString() } } },
        { QStringLiteral("p1"), { { QStringLiteral("client"), QStringLiteral("ACME") } } },
        { QStringLiteral("p1"), { { QStringLiteral("addWatermark"), true } } },
        { QStringLiteral("p1"), { { QStringLiteral("mfaRequired"), false } } },
        { QStringLiteral("p1"), { { QStringLiteral("aspectRatio"), 2.39 } } },
    };
    EXPECT_EQ(documents->merges, expected);
}

} // namespace
} // namespace kestrane::settings
