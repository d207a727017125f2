/*
 * Checks, without sending anything, the addresses, references and upload requests that
 * FirebaseStorage builds for a fixed bucket. Each test makes its own app and client from
 * optionsFor, where an empty emulator host selects the production address and a given one a plain
 * http address. Addresses are compared in fully encoded form, because a decoded one would not show
 * whether a slash inside an object name was escaped.
 */
#include "firebase/storage/firebase_storage.h"

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::firebase;

namespace
{
StorageOptions optionsFor(const QString &emulator)
{
    StorageOptions o;
    o.bucket = u"demo.appspot.com"_qs;
    o.emulatorHost = emulator;
    return o;
}
} // namespace

TEST(FirebaseStorage, AddressesKeepTheObjectNameInOneEncodedSegment)
{
    FirebaseApp app { FirebaseOptions {} };
    FirebaseStorage production(app, optionsFor(QString()));
    // For uploads the object name is the value of the name query item, not a part of the path.
    EXPECT_EQ(production.uploadUrl(u"u1/p1/A 001.jpg"_qs).toString(QUrl::FullyEncoded),
        u"https://firebasestorage.googleapis.com/v0/b/demo.appspot.com/o?name=u1%2Fp1%2FA%20001.jpg"_qs);
    // The plus has to become %2B, so that no reader takes it for a space.
    EXPECT_EQ(production.downloadUrl(u"u1/p1/x+y.jpg"_qs, u"tok-1"_qs).toString(QUrl::FullyEncoded),
        u"https://firebasestorage.googleapis.com/v0/b/demo.appspot.com/o/u1%2Fp1%2Fx%2By.jpg?alt=media&token=tok-1"_qs);

    FirebaseStorage emulator(app, optionsFor(u"127.0.0.1:9199"_qs));
    EXPECT_EQ(emulator.objectUrl(u"a/b"_qs).toString(QUrl::FullyEncoded),
        u"http://127.0.0.1:9199/v0/b/demo.appspot.com/o/a%2Fb"_qs);
}

TEST(FirebaseStorage, ReferencesFromStorageAndDownloadAddresses)
{
    FirebaseApp app { FirebaseOptions {} };
    FirebaseStorage storage(app, optionsFor(QString()));
    // The gs row names a bucket other than the client's own, so the bucket must come from the
    // address. The second row passes through downloadUrl, so escaping and parsing have to undo
    // each other for the slashes and the space.
    struct Case {
        QString url;
        QString bucket;
        QString path;
    } cases[] = {
        { u"gs://other-bucket/u1/p1/lut.cube"_qs, u"other-bucket"_qs, u"u1/p1/lut.cube"_qs },
        { storage.downloadUrl(u"u1/p 1/clip.mp4"_qs, u"t"_qs).toString(QUrl::FullyEncoded),
            u"demo.appspot.com"_qs, u"u1/p 1/clip.mp4"_qs },
    };
    for (const Case &c : cases) {
        const StorageReference ref = storage.refFromUrl(c.url);
        EXPECT_EQ(ref.bucket(), c.bucket) << c.url.toStdString();
        EXPECT_EQ(ref.fullPath(), c.path) << c.url.toStdString();
    }
    // A leading slash does not disturb the name, which is the last segment.
    EXPECT_EQ(storage.ref(u"/u1/p1/clip.mp4"_qs).name(), u"clip.mp4"_qs);
    EXPECT_THROW(storage.refFromUrl(u"https://example.com/picture.jpg"_qs), StorageException);
}

TEST(FirebaseStorage, UploadRequestCarriesTheThreeHeaders)
{
    FirebaseApp app { FirebaseOptions {} };
    FirebaseStorage storage(app, optionsFor(QString()));
    const http::HttpRequest typed = storage.uploadRequest(
        u"u1/p1/f.bin"_qs, "12345", u"ID"_qs, u"application/octet-stream"_qs);
    EXPECT_EQ(typed.method, "POST");
    EXPECT_EQ(typed.header("authorization"), "Firebase ID");
    // The length is that of the body "12345".
    EXPECT_EQ(typed.header("content-length"), "5");
    EXPECT_EQ(typed.header("content-type"), "application/octet-stream");
    const http::HttpRequest untyped = storage.uploadRequest(u"u1/p1/lut.cube"_qs, "x", u"ID"_qs);
    // Without a type argument the header is left out, not sent empty.
    EXPECT_FALSE(untyped.hasHeader("content-type"));
}
