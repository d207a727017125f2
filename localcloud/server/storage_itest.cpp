// Who reads what of kestrane-cloud's object storage: the metadata for the owner of the name and
// the members of the project it belongs to, the bytes for whoever holds the object's token.
#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "firebase/storage/testing/session_storage.h"
#include "http/http_client.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kestrane;
using namespace kestrane::firebase;
using kestrane::test_support::LocalStack;
using kestrane::test_support::runToEnd;

namespace
{

// A signed-in user with a storage client of their own.
struct Person {
    // The app must exist before the storage client, which is made from it. Call this once, before
    // the other methods: they use cloud and storage without checking that they are set.
    void signUp(const QString &prefix)
    {
        cloud.emplace();
        uid = cloud->signUp(prefix);
        storage = test_support::sessionStorage(*cloud);
    }
    QString idToken() { return runToEnd(cloud->auth->getIdToken()); }
    // The failure's code, "ok" without one.
    QString metadataRead(const QString &name)
    {
        // Only a StorageException becomes a code; another exception leaves this method and fails
        // the test instead of passing for a refusal.
        try {
            runToEnd(storage->ref(name).getMetadata());
        } catch (const StorageException &e) {
            return e.code();
        }
        return u"ok"_qs;
    }

    // Declared before storage, so it is destroyed after the client that was made from it.
    std::optional<test_support::CloudApp> cloud;
    std::unique_ptr<FirebaseStorage> storage;
    QString uid;
};

// GoogleTest builds a new fixture for each test, so each one signs up its own owner and stranger
// and no membership carries over.
class StorageAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test sees the
        // people without their sign-up.
        if (LocalStack::get().value(u"FIRESTORE_EMULATOR_HOST"_qs).isEmpty())
            GTEST_SKIP() << "no Firestore emulator in the local stack";
        FirestoreOptions fo = FirestoreOptions::fromSettings();
        fo.projectId = LocalStack::get().projectId();
        fo.emulatorHost = LocalStack::get().value(u"FIRESTORE_EMULATOR_HOST"_qs);
        // The Firestore emulator takes the token "owner" as an administrator's and passes over the
        // security rules. It has nothing to do with the person `owner` below.
        admin = std::make_unique<Firestore>(fo, fixedToken(u"owner"_qs));
        owner.signUp(u"owner"_qs);
        stranger.signUp(u"stranger"_qs);
    }

    // Sends just what the address and the optional ID token carry, with no session behind it. An
    // empty idToken means no authorization header, that is, a caller who is not signed in.
    http::HttpResponse get(const QUrl &url, const QString &idToken = QString())
    {
        http::HttpRequest request = http::HttpRequest::get(url);
        if (!idToken.isEmpty())
            request.setHeader("authorization", "Firebase " + idToken.toUtf8());
        return runToEnd(plain.send(request));
    }

    std::unique_ptr<Firestore> admin;
    Person owner;
    Person stranger;
    http::HttpClient plain;
};

} // namespace

TEST_F(StorageAccess, AStrangerReadsNeitherTheMetadataNorTheBytesWithoutTheToken)
{
    // A new id for each run, so nobody is a member of this project yet. The object's name starts
    // with the owner's uid and then the project id, the two parts that access is judged by.
    const QString projectId = generateDocumentId();
    const QString name = owner.uid + u"/"_qs + projectId + u"/thumbs/A001C001.jpg"_qs;
    const QByteArray bytes("\xff\xd8 thumbnail of A001C001");
    const StorageMetadata stored
        = runToEnd(owner.storage->ref(name).putData(bytes, u"image/jpeg"_qs));
    const QUrl withToken = owner.storage->downloadUrl(name, stored.downloadTokens);
    // setQuery replaces the whole query: the token goes, while alt=media still asks for the bytes
    // and not the metadata.
    QUrl withoutToken = withToken;
    withoutToken.setQuery(u"alt=media"_qs);

    // The owner reads both; the metadata gives the download address.
    EXPECT_EQ(owner.metadataRead(name), u"ok"_qs);
    EXPECT_EQ(runToEnd(owner.storage->ref(name).getData()), bytes);
    EXPECT_EQ(runToEnd(owner.storage->ref(name).getDownloadURL()), withToken);

    // A stranger, signed in: no metadata (so no token), no bytes without the token, signed in or
    // not, owner's name or a name that does not exist.
    EXPECT_EQ(stranger.metadataRead(name), u"unauthorized"_qs);
    // The missing name gets the same answer as the existing one, so a stranger cannot tell from it
    // which objects exist.
    EXPECT_EQ(stranger.metadataRead(owner.uid + u"/"_qs + projectId + u"/none.jpg"_qs),
        u"unauthorized"_qs);
    EXPECT_EQ(get(withoutToken, stranger.idToken()).status, 403);
    EXPECT_EQ(get(withoutToken).status, 403);
    EXPECT_EQ(get(owner.storage->downloadUrl(name, u"guessed"_qs)).status, 403);
    // Whoever holds the address with the token gets the bytes (the player, the image cache).
    const http::HttpResponse fetched = get(withToken);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, bytes);

    // Made a member of the project, the stranger reads its objects' metadata and so their bytes.
    runToEnd(admin->document(u"projects/%1/users/%2"_qs.arg(projectId, stranger.uid))
                 .set({ { u"permissions"_qs, QVariantMap { { u"user"_qs, true } } } }));
    // The same name and the same sign-in as in the refusal above; the member document alone
    // changes the answer.
    EXPECT_EQ(stranger.metadataRead(name), u"ok"_qs);
    EXPECT_EQ(runToEnd(stranger.storage->ref(name).getData()), bytes);
    // Still not a writer of the owner's names.
    try {
        // Reaching the next line means the delete went through. ADD_FAILURE throws nothing, so the
        // catch below sees just the refusal.
        runToEnd(stranger.storage->ref(name).deleteObject());
        ADD_FAILURE() << "a member deleted the owner's object";
    } catch (const StorageException &e) {
        EXPECT_EQ(e.code(), u"unauthorized"_qs);
    }
}

TEST_F(StorageAccess, TheBytesAnswerOneRangeForSeekingPlayers)
{
    const QString name = owner.uid + u"/"_qs + generateDocumentId() + u"/proxies/A001C001.mp4"_qs;
    // Byte i is i % 251, so a range taken from the wrong place shows: byte 1000 is 247 and byte
    // 4990 is 221, while byte 0 is 0.
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.append(static_cast<char>(i % 251));
    const StorageMetadata stored
        = runToEnd(owner.storage->ref(name).putData(bytes, u"video/mp4"_qs));
    const QUrl url = owner.storage->downloadUrl(name, stored.downloadTokens);
    // Sends no ID token: the download token within url is what admits these requests.
    const auto ranged = [&](const QByteArray &range) {
        http::HttpRequest request = http::HttpRequest::get(url);
        request.setHeader("range", range);
        return runToEnd(plain.send(request));
    };

    const http::HttpResponse whole = get(url);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("accept-ranges"), "bytes");
    EXPECT_EQ(whole.body, bytes);

    // Both ends of a range are inclusive: 1000 to 1999 is 1000 bytes.
    const http::HttpResponse middle = ranged("bytes=1000-1999");
    EXPECT_EQ(middle.status, 206);
    EXPECT_EQ(middle.header("content-range"), "bytes 1000-1999/5000");
    EXPECT_EQ(middle.header("content-length"), "1000");
    EXPECT_EQ(middle.body, bytes.mid(1000, 1000));

    // An open end runs to the last byte, 4999. The suffix form below counts from the end, 5000 -
    // 10 = 4990, so both must give the same ten bytes.
    const http::HttpResponse rest = ranged("bytes=4990-");
    EXPECT_EQ(rest.status, 206);
    EXPECT_EQ(rest.body, bytes.mid(4990));
    const http::HttpResponse tail = ranged("bytes=-10");
    EXPECT_EQ(tail.body, bytes.mid(4990));

    // The last byte is 4999, so a start at 5000 is the first that cannot be met; the answer then
    // names the size alone.
    const http::HttpResponse past = ranged("bytes=5000-");
    EXPECT_EQ(past.status, 416);
    EXPECT_EQ(past.header("content-range"), "bytes */5000");

    // A range needs the token as much as the whole does.
    QUrl withoutToken = url;
    withoutToken.setQuery(u"alt=media"_qs);
    http::HttpRequest refused = http::HttpRequest::get(withoutToken);
    refused.setHeader("range", "bytes=0-9");
    EXPECT_EQ(runToEnd(plain.send(refused)).status, 403);
}

TEST_F(StorageAccess, AnObjectLargerThanTheServersChunkArrivesWholeAndInRanges)
{
    // kestrane-cloud sends a file body 256 KiB at a time.
    constexpr qint64 kChunk = 256 * 1024;
    const QString name = owner.uid + u"/"_qs + generateDocumentId() + u"/proxies/long.mp4"_qs;
    // 1,049,353 bytes: four full chunks and a short fifth of 777. The buffer may start
    // uninitialized because the loop writes every byte.
    QByteArray bytes(4 * kChunk + 777, Qt::Uninitialized);
    // The same offset in two chunks holds different bytes, so a chunk repeated or out of order is
    // noticed: the first chunk starts with 0, the second with 224.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 1000) % 253);
    const StorageMetadata stored
        = runToEnd(owner.storage->ref(name).putData(bytes, u"video/mp4"_qs));
    const QUrl url = owner.storage->downloadUrl(name, stored.downloadTokens);

    const http::HttpResponse whole = get(url);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("content-length"), QByteArray::number(bytes.size()));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both megabyte bodies on a failure.
    EXPECT_TRUE(whole.body == bytes) << "the whole differs, " << whole.body.size() << " bytes";

    struct Case {
        qint64 first;
        qint64 last;
    };
    // The first case is two bytes, one on each side of a chunk border. The second starts off a
    // border and crosses three of them, 786,428 bytes in all. The third starts on a border and
    // ends at the object's last byte, 4 * kChunk + 776.
    for (const Case c : { Case { kChunk - 1, kChunk }, Case { 10, 3 * kChunk + 5 },
             Case { 2 * kChunk, 4 * kChunk + 776 } }) {
        SCOPED_TRACE(c.first);
        http::HttpRequest request = http::HttpRequest::get(url);
        request.setHeader(
            "range", "bytes=" + QByteArray::number(c.first) + '-' + QByteArray::number(c.last));
        const http::HttpResponse part = runToEnd(plain.send(request));
        EXPECT_EQ(part.status, 206);
        EXPECT_EQ(part.header("content-range"),
            "bytes " + QByteArray::number(c.first) + '-' + QByteArray::number(c.last) + '/'
                + QByteArray::number(bytes.size()));
        EXPECT_TRUE(part.body == bytes.mid(c.first, c.last - c.first + 1))
            << "the range differs, " << part.body.size() << " bytes";
    }
}

TEST_F(StorageAccess, NamesWithControlCharactersAreRefused)
{
    // U+2028 is a line separator outside ASCII, so a check for codes below 32 alone would let it
    // through.
    for (const QString &bad : { u"a\nb.jpg"_qs, u"a\rb.jpg"_qs, u"tab\t.jpg"_qs, u"esc\x1b.jpg"_qs,
             u"sep\u2028.jpg"_qs }) {
        const QString name = owner.uid + u"/p1/"_qs + bad;
        SCOPED_TRACE(name.toStdString());
        try {
            runToEnd(owner.storage->ref(name).putData("x"));
            ADD_FAILURE() << "stored";
        } catch (const StorageException &e) {
            EXPECT_EQ(e.httpStatus(), 400);
        }
        // Asked with the owner's own token, so missing rights cannot be the cause. Nothing was
        // stored under the name either, yet the answer is 400 and not "not found": reads judge the
        // name too.
        EXPECT_EQ(get(owner.storage->objectUrl(name), owner.idToken()).status, 400);
    }
    // A name without them is stored, read and deleted.
    const QString good = owner.uid + u"/p1/Take 1 — Tag 2.jpg"_qs;
    // Spaces and the non-ASCII dash are allowed, so the refusals above do not come from a plain
    // ASCII rule.
    runToEnd(owner.storage->ref(good).putData("x"));
    EXPECT_EQ(owner.metadataRead(good), u"ok"_qs);
    runToEnd(owner.storage->ref(good).deleteObject());
    // The owner learns that the object is gone, where a stranger asking for a missing name gets
    // "unauthorized".
    EXPECT_EQ(owner.metadataRead(good), u"object-not-found"_qs);
}
