// The whole road of a shooting day's clips against the local stack, as a production works: the
// data manager, whose only right in the project is "transfers", has a Silverstack project open on
// machine A; A's transfer manager syncs its clips with their thumbnails and uploads a proxy. A
// reviewer, another member, then finds the clips in the clips repository's list with their
// pictures, reads a clip's details with its camera values as numbers and seeks in its proxy; and a
// third member's machine B, switched on for the project's transfers, fetches the proxy whole.

#include "features/browser/clip.h"
#include "features/browser/clip_metadata.h"
#include "features/browser/clip_with_details.h"
#include "features/silverstack/testing/silverstack_generator.h"
#include "features/transfer/testing/persons_machine.h"
#include "features/transfer/testing/transfer_files.h"
#include "features/transfer/transfer_paths.h"
#include "generated/l10n/l10n.h"
#include "repositories/clips_repository.h"

#include "http/http_client.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;
using test_support::LocalStack;
using test_support::readFile;

const QString kReviewerPassword = QStringLiteral("secret-1");

// Machine a is the data manager's, b the third member's.
class SyncedClipsReviewItest : public test_support::TwoMachinesTest
{
protected:
    void put(const QString &path, const QVariantMap &data)
    {
        wait(admin->document(path).set(data));
    }
};

TEST_F(SyncedClipsReviewItest, ADataManagersClipsReachTheReviewerWithPicturesDetailsAndProxy)
{
    // The people: the data manager, a reviewer and a third member with a transfer machine.
    QString dmEmail;
    QString thirdEmail;
    const QString dm = test_support::CloudSession().signUp(QStringLiteral("road-dm"), &dmEmail);
    const QString third
        = test_support::CloudSession().signUp(QStringLiteral("road-third"), &thirdEmail);
    test_support::CloudSession reviewerSession;
    const QString reviewer = reviewerSession.signUp(QStringLiteral("road-reviewer"));

    // The Silverstack project of the shooting day, open on A, with a thumbnail per clip.
    const QString silverstackId = QStringLiteral("SS-road-") + dm;
    const test_support::SilverstackDb db
        = openSilverstackProject(silverstackId, QStringLiteral("Road ") + dm.left(6), 4);
    const test_support::GeneratorOptions &generated = db.options();
    QStringList clips;
    const QVariantList names
        = db.column(QStringLiteral("SELECT ZNAME FROM ZRESOURCEOWNER ORDER BY Z_PK"));
    const QVariantList uids
        = db.column(QStringLiteral("SELECT ZUID FROM ZRESOURCEOWNER ORDER BY Z_PK"));
    for (qsizetype i = 0; i < names.size(); ++i) {
        clips.append(QFileInfo(names[i].toString()).completeBaseName());
        test_support::SilverstackHome::addThumbnail(db.path(), uids.value(i).toString());
    }
    ASSERT_EQ(clips.size(), 4);
    test_support::SilverstackHome(emptyHome.path()).makeRoot();

    // The cloud project, linked to the Silverstack project and locked to A, as its administrator
    // set it up: the data manager is listed among the project's administrators (which pairs the
    // project with the Silverstack project on their machine) and holds no right but "transfers".
    const QString machineA = QStringLiteral("MAC-A-") + dm;
    const QString machineB = QStringLiteral("MAC-B-") + third;
    company::Company company;
    company.id = QStringLiteral("company-") + dm;
    put(QStringLiteral("companies/") + company.id,
        { { QStringLiteral("name"), QStringLiteral("Studio") },
            { QStringLiteral("admins"), QStringList() },
            { QStringLiteral("staff"), QStringList { dm } } });
    const QString projectId = QStringLiteral("road-") + dm;
    const QString projectPath = QStringLiteral("projects/") + projectId;
    put(projectPath,
        { { QStringLiteral("name"), generated.projectName },
            { QStringLiteral("client"), generated.production },
            { QStringLiteral("createdOn"), QStringLiteral("2024-05-03T10:00:00.000Z") },
            { QStringLiteral("users"), QStringList { dm, reviewer, third } },
            { QStringLiteral("admins"), QStringList { dm } },
            { QStringLiteral("silverstackProjectId"), silverstackId },
            { QStringLiteral("silverstackLockToUuid"), machineA },
            { QStringLiteral("company"), QVariantMap { { QStringLiteral("id"), company.id } } } });
    const auto rights = [](const QStringList &names) {
        QVariantMap permissions;
        for (const QString &name : names)
            permissions.insert(name, true);
        return QVariantMap { { QStringLiteral("permissions"), permissions } };
    };
    put(projectPath + QStringLiteral("/users/") + dm, rights({ QStringLiteral("transfers") }));
    put(projectPath + QStringLiteral("/users/") + third, rights({ QStringLiteral("transfers") }));
    const QStringList reviewerRights { QStringLiteral("user"), QStringLiteral("dailies"),
        QStringLiteral("metadata"), QStringLiteral("uncircled"), QStringLiteral("hiddenTag") };
    put(projectPath + QStringLiteral("/users/") + reviewer, rights(reviewerRights));
    // B is switched on for the project's transfers.
    put(QStringLiteral("%1/transfers/%2@%3").arg(projectPath, third, machineB),
        { { QStringLiteral("userId"), third }, { QStringLiteral("userName"), QStringLiteral("Cy") },
            { QStringLiteral("machineId"), machineB },
            { QStringLiteral("machineName"), QStringLiteral("Edit Bay") },
            { QStringLiteral("enabled"), true } });

    // A: the data manager signs in; the project gets its syncer, uploader and downloader, and
    // every clip reaches the cloud with its picture.
    a.emplace(machineA, home.path(), company, clock);
    wait(a->facade->signInWithEmailAndPassword(dmEmail, kReviewerPassword));
    ASSERT_TRUE(drive([&] {
        return a->manager->syncerProjectIds() == QStringList { projectId }
        && a->manager->uploaderProjectIds() == QStringList { projectId };
    })) << "syncers: "
        << a->manager->syncerProjectIds().join(u',').toStdString()
        << "; uploaders: " << a->manager->uploaderProjectIds().join(u',').toStdString();
    const auto thumbOf = [&](const QString &clip) {
        return read(projectPath + QStringLiteral("/clips/") + clip)
            .value(QStringLiteral("thumb"))
            .toString();
    };
    ASSERT_TRUE(drive([&] {
        return std::all_of(clips.begin(), clips.end(),
            [&](const QString &clip) { return !thumbOf(clip).isEmpty(); });
    })) << "the clips have no pictures";

    // The proxy of the first clip goes up.
    const QString folder = claimProjectFolder(a->uploads.path(), generated.projectName, projectId);
    const QByteArray proxy = test_support::randomBytes(256 * 1024);
    test_support::writeFile(
        folder + QStringLiteral("/_proxy/Day 1/") + clips[0] + QStringLiteral(".mov"), proxy);
    ASSERT_TRUE(drive([&] {
        return !read(projectPath + QStringLiteral("/clips/") + clips[0])
                    .value(QStringLiteral("h264"))
                    .toString()
                    .isEmpty();
    })) << "the uploaded proxy is no clip's video";

    // The reviewer: the clips in the list, each with its picture, served by its address.
    firebase::Firestore reviewerDb(
        test_support::stackEmulator(), reviewerSession.auth->tokenProvider());
    repositories::ClipsRepository repository(reviewerDb, &clock);
    projects::Project project = projects::Project::empty();
    project.id = projectId;
    project.name = generated.projectName;
    project.permissions = { users::Permission::user, users::Permission::dailies,
        users::Permission::metadata, users::Permission::uncircled, users::Permission::hiddenTag };
    QList<browser::ClipBasic> listed;
    async::Subscription listing = repository.clips(project).listen(
        [&](const QList<browser::ClipBasic> &list) { listed = list; });
    ASSERT_TRUE(drive([&] {
        return listed.size() == clips.size()
            && std::all_of(listed.begin(), listed.end(),
                [](const browser::ClipBasic &clip) { return !clip.thumb.isEmpty(); });
    })) << listed.size()
        << " clips listed";
    http::HttpClient plain;
    const QString jpeg = QFileInfo(db.path()).dir().filePath(
        QStringLiteral("Thumbnails/") + uids.value(0).toString() + QStringLiteral(".jpg"));
    for (const browser::ClipBasic &clip : listed) {
        if (clip.name != clips[0])
            continue;
        const http::HttpResponse picture
            = wait(plain.send(http::HttpRequest::get(QUrl(clip.thumb))));
        EXPECT_EQ(picture.status, 200);
        EXPECT_TRUE(picture.body == readFile(jpeg)) << "not the clip's thumbnail";
    }

    // Its details, the camera values as numbers.
    std::optional<browser::ClipWithDetails> detail;
    async::Subscription reading
        = repository.clip(projectId, clips[0])
              .listen([&](const std::optional<browser::ClipWithDetails> &clip) { detail = clip; });
    ASSERT_TRUE(drive([&] { return detail && !detail->h264.isEmpty(); }))
        << "the clip's details cannot be read";
    EXPECT_DOUBLE_EQ(detail->shutter, 0.02);
    EXPECT_DOUBLE_EQ(detail->focusDistance, 2.5);
    EXPECT_DOUBLE_EQ(detail->focalLength, 35.0);
    EXPECT_DOUBLE_EQ(detail->iso, 800.0);
    EXPECT_DOUBLE_EQ(detail->sensorFps, 25.0);
    EXPECT_EQ(detail->whitePointKelvin, std::optional<double>(5600.0));
    EXPECT_EQ(detail->lens, QStringLiteral("35mm"));
    // As the clip's metadata panel shows them.
    auto loadingTexts = l10n::S::load(intl::LocaleId(QStringLiteral("en")));
    ASSERT_TRUE(drive([&] { return loadingTexts.isReady(); }));
    QMap<QString, QString> shown;
    for (const browser::MetadataRow &row : browser::clipMetadataRows(*detail, *l10n::S::current()))
        shown.insert(row.label, row.value);
    EXPECT_EQ(shown.value(QStringLiteral("Shutter")), QStringLiteral("180.0° | 1/50s"));
    EXPECT_EQ(shown.value(QStringLiteral("Focus Distance")), QStringLiteral("2.50 m"));

    // The player seeks in the proxy: one byte range of it.
    http::HttpRequest seek = http::HttpRequest::get(QUrl(detail->h264));
    seek.setHeader("range", "bytes=100000-149999");
    const http::HttpResponse part = wait(plain.send(seek));
    EXPECT_EQ(part.status, 206);
    EXPECT_TRUE(part.body == proxy.mid(100000, 50000)) << "not the proxy's bytes";

    // B: the third member's machine fetches the proxy whole.
    b.emplace(machineB, emptyHome.path(), company, clock);
    wait(b->facade->signInWithEmailAndPassword(thirdEmail, kReviewerPassword));
    const QString fetched
        = claimProjectFolder(b->downloads.path(), generated.projectName, projectId)
        + QStringLiteral("/Day 1/") + clips[0] + QStringLiteral(".mov");
    EXPECT_TRUE(drive([&] { return readFile(fetched) == proxy; })) << "B did not fetch the proxy";
}

} // namespace
} // namespace kestrane::transfer
