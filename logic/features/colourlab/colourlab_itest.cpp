// A grade exported into a temporary export folder and imported onto a clip of the seeded demo
// project: the LUT goes to the local stack's object store under the demo user's id, the grade
// into the clip's document. The clip's grade is removed again at the end.

#include "features/colourlab/colourlab_importer.h"

#include "features/reports/testing/demo_project_session.h"
#include "firebase/storage/testing/session_storage.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace kestrane::colourlab
{
namespace
{

// Serves both as the clip's document id in the paths below and as the base name of the exported
// media file, which is how the import finds the clip.
const QString kClip = QStringLiteral("A002C002");

class ColourlabItest : public test_support::DemoProjectSession
{
protected:
    // Runs after a failed assertion in the test as well, so the demo clip does not keep the grade.
    // The update deletes this one field and leaves the rest of the document alone; "admin" can be
    // null when the session was not set up.
    void TearDown() override
    {
        if (admin)
            test_support::wait(
                admin->document(QStringLiteral("projects/%1/clips/%2")
                                    .arg(test_support::kDemoProjectId, kClip))
                    .update(QVariantMap { { QStringLiteral("lastUpdatedColorCorrection"),
                        QVariant::fromValue(firebase::FieldValue::deleteField()) } }));
    }
};

TEST_F(ColourlabItest, AGradeImportedOntoADemoClip)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The space in the name lets the test check the encoded address and the unencoded object name
    // against a real store.
    const QString lut = folder.filePath(QStringLiteral("Demo Look.cube"));
    {
        QFile file(lut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A LUT of size 2 has 2 x 2 x 2 = 8 rows, with red changing fastest. The file is closed at
        // the end of the block, so its content is on disk before it is read.
        file.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    }
    // The LUT store is given a reference to this, so it is declared before the importer and
    // outlives it.
    const std::unique_ptr<firebase::FirebaseStorage> storage = test_support::sessionStorage(*cloud);

    async::FakeClock clock;
    repositories::ClipsRepository clips(*db, &clock);
    ColourlabImporter::Options o;
    o.exportFolder = folder.path();
    o.lutAddressBase = QStringLiteral("https://luts.example");
    o.clock = &clock;
    o.lutStore = std::make_shared<StorageLutStore>(*cloud->auth, *storage, cloud->app->http());
    // Created before the project is chosen, so the importer has to react to the project change.
    ColourlabImporter importer(current, clips, o);
    chooseDemoProject({ users::Permission::metadata });
    // The clip list comes, then the quiet period passes on the clock.
    ASSERT_TRUE(until([&] {
        // The list arrives from the server in real time, at an unknown moment. A single advance
        // could come before it and be lost, so the clock moves 10 seconds on every pass until the
        // watch is on.
        clock.advance(ColourlabImporter::kClipsQuietPeriod);
        return importer.watching();
    }));

    const QJsonObject grade { { QStringLiteral("Current Grade"), true },
        { QStringLiteral("CDL"),
            QJsonObject { { QStringLiteral("Offset"), QStringLiteral("0.1 0.2 0.3") },
                { QStringLiteral("Power"), QStringLiteral("1 1 1") },
                { QStringLiteral("Slope"), QStringLiteral("1.5 1.5 1.5") },
                { QStringLiteral("Saturation"), QStringLiteral("0.9") } } },
        { QStringLiteral("LUT Path"), lut } };
    const QJsonObject timeline { { QStringLiteral("V1"),
        QJsonObject { { QStringLiteral("1"),
            QJsonObject { { QStringLiteral("File Name"), QStringLiteral("/Volumes/DEMO/A002C002.mov") },
                { QStringLiteral("Colourlab Ai"), QJsonObject { { QStringLiteral("g"), grade } } } } } } } };
    {
        // Written once the folder is being watched, so its arrival alone has to start the import;
        // nothing calls importJson here.
        QFile file(folder.filePath(QStringLiteral("export.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject { { QStringLiteral("Timeline"), timeline } }).toJson());
    }
    const QString path = QStringLiteral("projects/%1/clips/%2").arg(test_support::kDemoProjectId, kClip);
    QVariantMap written;
    // Reads the document through the admin access, not the importer's repository, until the grade
    // has reached the database.
    ASSERT_TRUE(until([&] {
        written = test_support::wait(admin->document(path).get())
                      .data()
                      .value(QStringLiteral("lastUpdatedColorCorrection"))
                      .toMap();
        return !written.isEmpty();
    }));
    const ColorCorrection correction = ColorCorrection::fromJson(written);
    EXPECT_EQ(correction.sourceName, QStringLiteral("Colour AI"));
    EXPECT_EQ(correction.lutName, QStringLiteral("Demo Look"));
    EXPECT_EQ(correction.lutURL,
        QStringLiteral("https://luts.example/projects/kestrane-demo-project/LUTs/Demo%20Look.cube"))
        << "the LUT was stored";
    EXPECT_EQ(correction.cdl.slope, (RGB { 1.5, 1.5, 1.5 }));

    // The object is there, under the demo user's id.
    const firebase::StorageMetadata stored = test_support::wait(
        storage->ref(StorageLutStore::objectName(demoId, test_support::kDemoProjectId,
                        QStringLiteral("Demo Look.cube")))
            .getMetadata());
    // Comparing sizes shows that the whole file arrived, without downloading it.
    EXPECT_EQ(stored.size, QFileInfo(lut).size());
    // Ends the clip list and the folder watch while the repository, clock and storage are still
    // alive.
    importer.dispose();
}

} // namespace
} // namespace kestrane::colourlab
