// The object-storage client against kestrane-cloud.
#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/core/testing/task_failure.h"
#include "firebase/storage/testing/session_storage.h"
#include "http/http_client.h"

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::firebase;
using kestrane::test_support::runToEnd;

namespace
{

// Gives each test a cloud app of its own, a storage client acting for that app's session and the
// uid of a freshly signed-up user. Object names begin with that uid, since uploads under another
// first segment are refused.
class StorageItest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, as making the app and signing up both need the stack.
        KESTRANE_REQUIRE_LOCAL_STACK();
        cloud.emplace();
        storage = test_support::sessionStorage(*cloud);
        uid = cloud->signUp(u"storage"_qs);
    }

    static StorageException failureOf(QCoro::Task<StorageMetadata> task)
    {
        return test_support::failureOf<StorageException>(std::move(task));
    }

    // Declared before storage: members are destroyed in reverse order, so the client goes before
    // the app it was made from.
    std::optional<test_support::CloudApp> cloud;
    std::unique_ptr<FirebaseStorage> storage;
    QString uid;
};

// The bytes start 7, 138, 13 (2 * 131 + 7 = 269, less 256). 131 is odd, so 256 bytes in a row hold
// each value once, and a small shift or loss shows.
QByteArray sampleBytes(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        bytes[i] = char((i * 131 + 7) % 256);
    return bytes;
}

} // namespace

TEST_F(StorageItest, UploadedBytesComeBackByteForByteFromTheDownloadAddress)
{
    const QByteArray bytes = sampleBytes(300000);
    // The space in the name has to survive escaping in the address.
    const StorageReference ref = storage->ref(uid + u"/project-1/thumbs/A001 C002.jpg"_qs);
    const StorageMetadata metadata = runToEnd(ref.putData(bytes, u"application/octet-stream"_qs));
    EXPECT_EQ(metadata.fullPath, ref.fullPath());
    EXPECT_EQ(metadata.size, bytes.size());
    EXPECT_EQ(metadata.contentType, u"application/octet-stream"_qs);

    const QUrl url = runToEnd(ref.getDownloadURL());
    EXPECT_TRUE(url.query().contains(u"alt=media"_qs));
    // The address alone is enough: no credentials go with it.
    http::HttpClient plain;
    const http::HttpResponse download = runToEnd(plain.send(http::HttpRequest::get(url)));
    EXPECT_EQ(download.status, 200);
    EXPECT_TRUE(download.body == bytes) << "the downloaded bytes differ";
    EXPECT_EQ(storage->refFromUrl(url.toString()).fullPath(), ref.fullPath());
    EXPECT_TRUE(runToEnd(ref.getData()) == bytes) << "getData's bytes differ";

    // A wrong token is refused.
    QUrl forged = storage->downloadUrl(ref.fullPath(), u"not-the-token"_qs);
    // Path and client are as in the download above, so only the token can cause the 403.
    EXPECT_EQ(runToEnd(plain.send(http::HttpRequest::get(forged))).status, 403);

    // The upload request as the uploader sends it, without a content type.
    const QString token = runToEnd(cloud->auth->getIdToken());
    // The plain client adds nothing, so the ID token has to travel in the request itself.
    const http::HttpResponse lut = runToEnd(plain.send(
        storage->uploadRequest(uid + u"/project-1/luts/look.cube"_qs, "LUT_3D_SIZE 2", token)));
    EXPECT_EQ(lut.status, 200);
    runToEnd(ref.deleteObject());
    EXPECT_EQ(failureOf(ref.getMetadata()).code(), u"object-not-found"_qs);
}

TEST_F(StorageItest, UploadsNeedASignedInOwnerOfTheNamesFirstSegment)
{
    // Signed in, but under a foreign first segment: unauthorized. After the sign-out even the
    // user's own segment fails, now as unauthenticated.
    EXPECT_EQ(failureOf(storage->ref(u"someone-else/project-1/x.bin"_qs).putData("x")).code(),
        u"unauthorized"_qs);
    runToEnd(cloud->auth->signOut());
    EXPECT_EQ(failureOf(storage->ref(uid + u"/project-1/x.bin"_qs).putData("x")).code(),
        u"unauthenticated"_qs);
}
