// The transfer manager with the program's workers against the local stack, on a Silverstack
// project generated in a temporary home. The data manager signs in on machine A: the open
// Silverstack project that no cloud project names gets one, locked to A, and its clips are synced;
// what goes into the project's upload folder goes up into "_done", and a second machine of the
// same user (B, switched on for the project) fetches the proxies byte for byte. Signing out stops
// every worker of A: a later file stays where it is. Two quick changes of B's project list (the
// project taken away and given back) leave one uploader and one downloader for it.

#include "features/authentication/auth_facade.h"
#include "features/jobs/jobs_repository.h"
#include "features/silverstack/testing/silverstack_generator.h"
#include "features/transfer/running_project_workers.h"
#include "features/transfer/silverstack_lock_repository.h"
#include "features/transfer/testing/cloud_projects.h"
#include "features/transfer/testing/fake_clock_drive.h"
#include "features/transfer/testing/fake_project_workers.h"
#include "features/transfer/testing/persons_machine.h"
#include "features/transfer/testing/transfer_files.h"
#include "features/transfer/transfer_manager.h"
#include "features/transfer/transfer_paths.h"
#include "features/transfer/transfers_repository.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/projects_repository.h"

#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/functions/testing/cloud_session.h"
#include "firebase/storage/testing/session_storage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;
using test_support::LocalStack;

const QString kPassword = QStringLiteral("secret-1");

using test_support::randomBytes;
using test_support::readFile;
using test_support::writeFile;

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class RunningWorkersItest : public test_support::TwoMachinesTest
{
protected:
    QStringList projectsNaming(const QString &silverstackId)
    {
        return test_support::projectsNaming(*admin, silverstackId);
    }
    int documentsIn(const QString &collection)
    {
        return int(wait(admin->collection(collection).get()).documents.size());
    }
};

TEST_F(RunningWorkersItest, ADataManagersProjectIsCreatedSyncedUploadedAndFetchedOnASecondMachine)
{
    // The data manager's account and company; one open Silverstack project of five clips.
    QString email;
    const QString uid = test_support::CloudSession().signUp(QStringLiteral("dm"), &email);
    company::Company company;
    company.id = QStringLiteral("company-") + uid;
    wait(admin->document(QStringLiteral("companies/") + company.id)
             .set({ { QStringLiteral("name"), QStringLiteral("Studio") },
                 { QStringLiteral("admins"), QStringList { uid } },
                 { QStringLiteral("staff"), QStringList() } }));
    const QString silverstackId = QStringLiteral("SS-") + uid;
    const test_support::SilverstackDb db
        = openSilverstackProject(silverstackId, QStringLiteral("Feature ") + uid.left(6), 5);
    const test_support::GeneratorOptions &generated = db.options();
    test_support::SilverstackHome(emptyHome.path()).makeRoot();

    const QString machineA = QStringLiteral("MAC-A-") + uid;
    const QString machineB = QStringLiteral("MAC-B-") + uid;
    a.emplace(machineA, home.path(), company, clock);
    b.emplace(machineB, emptyHome.path(), company, clock);

    // Sign-in on A: the project is made, locked to A, and synced.
    wait(a->facade->signInWithEmailAndPassword(email, kPassword));
    QString projectId;
    ASSERT_TRUE(drive([&] {
        const QStringList made = projectsNaming(silverstackId);
        projectId = made.value(0);
        return made.size() == 1;
    }));
    EXPECT_EQ(read(QStringLiteral("projects/") + projectId)
                  .value(QStringLiteral("silverstackLockToUuid"))
                  .toString(),
        machineA);
    ASSERT_TRUE(drive([&] { return a->manager->syncerProjectIds() == QStringList { projectId }; }))
        << a->manager->syncerProjectIds().join(u',').toStdString();
    ASSERT_TRUE(drive([&] {
        return documentsIn(QStringLiteral("projects/") + projectId + QStringLiteral("/clips")) == 5;
    }));
    EXPECT_EQ(a->manager->uploaderProjectIds(), QStringList { projectId });
    EXPECT_EQ(a->manager->downloaderProjectIds(), QStringList { projectId });
    EXPECT_EQ(projectsNaming(silverstackId).size(), 1) << "one project for one Silverstack project";

    // B: the same user on a second machine, switched on for the project by an administrator.
    wait(
        admin->document(QStringLiteral("projects/%1/transfers/%2@%3").arg(projectId, uid, machineB))
            .set({ { QStringLiteral("userId"), uid },
                { QStringLiteral("userName"), QStringLiteral("Dana") },
                { QStringLiteral("machineId"), machineB },
                { QStringLiteral("machineName"), QStringLiteral("Edit Bay") },
                { QStringLiteral("enabled"), true } }));
    wait(b->facade->signInWithEmailAndPassword(email, kPassword));
    ASSERT_TRUE(
        drive([&] { return b->manager->downloaderProjectIds() == QStringList { projectId }; }));
    EXPECT_TRUE(b->manager->syncerProjectIds().isEmpty()) << "the project is locked to A";

    // Files put into A's upload folder go up; B fetches the proxy.
    const QString folder = claimProjectFolder(a->uploads.path(), generated.projectName, projectId);
    const QByteArray proxy = randomBytes(150 * 1024);
    writeFile(folder + QStringLiteral("/_proxy/Day 1/A001C001.mov"), proxy);
    writeFile(folder + QStringLiteral("/Day 1/report.csv"), "clip,take\nA001C001,1\n");
    ASSERT_TRUE(drive([&] {
        return QFile::exists(folder + QStringLiteral("/_done/_proxy/Day 1/A001C001.mov"))
            && QFile::exists(folder + QStringLiteral("/_done/Day 1/report.csv"));
    })) << "the uploads did not reach \"_done\"";
    const QString downloadFolder
        = claimProjectFolder(b->downloads.path(), generated.projectName, projectId);
    const QString fetched = downloadFolder + QStringLiteral("/Day 1/A001C001.mov");
    ASSERT_TRUE(drive([&] { return readFile(fetched) == proxy; }));

    // Signing out on A stops its syncer, uploader and downloader: a later file stays put.
    wait(a->facade->signOut());
    ASSERT_TRUE(drive([&] {
        return a->manager->syncerProjectIds().isEmpty()
            && a->manager->uploaderProjectIds().isEmpty()
            && a->manager->downloaderProjectIds().isEmpty() && a->manager->stopsInFlight() == 0;
    }));
    writeFile(folder + QStringLiteral("/_proxy/Day 1/A001C002.mov"), randomBytes(1000));
    const int listed
        = documentsIn(QStringLiteral("projects/%1/transfers/all/files").arg(projectId));
    for (int i = 0; i < 100; ++i) {
        test_support::processEventsUntil([] { return false; }, 20ms);
        clock.advance(1s);
    }
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/_proxy/Day 1/A001C002.mov")));
    EXPECT_EQ(
        documentsIn(QStringLiteral("projects/%1/transfers/all/files").arg(projectId)), listed);

    // Two quick changes of B's list: the project is taken away and, as soon as B's workers of it
    // are on their way out, given back. B ends with one uploader and one downloader for it, and
    // nothing of the stop is left running.
    const QString projectPath = QStringLiteral("projects/") + projectId;
    wait(admin->document(projectPath).update({ { QStringLiteral("users"), QStringList() } }));
    ASSERT_TRUE(drive([&] { return b->manager->uploaderProjectIds().isEmpty(); }));
    wait(admin->document(projectPath).update({ { QStringLiteral("users"), QStringList { uid } } }));
    ASSERT_TRUE(drive([&] {
        return b->manager->uploaderProjectIds() == QStringList { projectId }
        && b->manager->downloaderProjectIds() == QStringList { projectId }
        && b->manager->stopsInFlight() == 0;
    })) << b->manager->uploaderProjectIds().join(u',').toStdString()
        << " / " << b->manager->downloaderProjectIds().join(u',').toStdString();
    for (int i = 0; i < 20; ++i) {
        test_support::processEventsUntil([] { return false; }, 20ms);
        clock.advance(500ms);
    }
    EXPECT_EQ(b->manager->uploaderProjectIds(), QStringList { projectId });
    EXPECT_EQ(b->manager->downloaderProjectIds(), QStringList { projectId });
    EXPECT_EQ(readFile(fetched), proxy) << "the new downloader keeps the fetched file";
    EXPECT_TRUE(QDir(downloadFolder + QStringLiteral("/.tmp")).isEmpty());
}

} // namespace
} // namespace kestrane::transfer
