// The bins repository's download addresses from kestrane-cloud's file storage: what the player is
// given can be fetched without credentials.

#include "repositories/bins_repository.h"

#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/functions/testing/cloud_session.h"
#include "firebase/storage/testing/session_storage.h"
#include "http/http_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrane::repositories
{
namespace
{

using test_support::LocalStack;

// Signs up a user for each test and puts that user's id at the start of the object paths. The
// member order matters: the repository's resolver points at the storage client, and members are
// destroyed in reverse, so the repository goes before the client and the client before the
// session.
class BinsSignedUrlItest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        cloud.emplace();
        storage = test_support::sessionStorage(*cloud);
        uid = cloud->signUp(QStringLiteral("bins-url"));
        repository = std::make_unique<BinsRepository>(
            firebase::Firestore(test_support::emulatorOptions(LocalStack::get().projectId())),
            BinsRepository::storageResolver(*storage));
    }

    template <typename T> T wait(QCoro::Task<T> task)
    {
        // The qualification is needed: inside the class the plain name finds this member again and
        // would recurse.
        return test_support::wait(std::move(task));
    }

    std::optional<test_support::CloudSession> cloud;
    std::unique_ptr<firebase::FirebaseStorage> storage;
    std::unique_ptr<BinsRepository> repository;
    QString uid;
};

TEST_F(BinsSignedUrlItest, BothAddressFormsGiveAnAddressThePlayerCanFetch)
{
    const QByteArray video(4096, 'v');
    // The space in the name makes the test cover percent-encoding on the way to the download
    // address.
    const firebase::StorageReference clip
        = storage->ref(uid + QStringLiteral("/project-1/bins/b/A001 C002.mp4"));
    wait(clip.putData(video, QStringLiteral("video/mp4")));
    const QString bucketForm
        = QStringLiteral("gs://") + clip.bucket() + QLatin1Char('/') + clip.fullPath();

    const QString fromBucketForm = wait(repository->getSignedUrl(bucketForm));
    // Feeds the download address back in, so that the second accepted form is resolved for the
    // same object.
    const QString fromWebForm = wait(repository->getSignedUrl(fromBucketForm));
    EXPECT_EQ(fromWebForm, fromBucketForm);
    http::HttpClient plain; // no credentials
    const http::HttpResponse download
        = wait(plain.send(http::HttpRequest::get(QUrl(fromBucketForm))));
    EXPECT_EQ(download.status, 200);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print 4096 bytes twice.
    EXPECT_TRUE(download.body == video) << "the downloaded bytes differ";
}

TEST_F(BinsSignedUrlItest, WhatNamesNoObjectFailsWithTheStorageClientsCode)
{
    struct Case {
        QString address;
        QString code;
    };
    // The first two fail on their form: one has no scheme, the other is a web address outside the
    // storage service. The third is well formed, but nothing was uploaded there.
    const Case cases[] = {
        { QStringLiteral("clips/A001.mp4"), QStringLiteral("invalid-url") },
        { QStringLiteral("https://example.com/A001.mp4"), QStringLiteral("invalid-url") },
        { QStringLiteral("gs://") + storage->bucket() + QStringLiteral("/") + uid
                + QStringLiteral("/missing.mp4"),
            QStringLiteral("object-not-found") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        try {
            wait(repository->getSignedUrl(c.address));
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "an address came back";
        } catch (const firebase::StorageException &e) {
            EXPECT_EQ(e.code(), c.code);
        }
    }
}

} // namespace
} // namespace kestrane::repositories
