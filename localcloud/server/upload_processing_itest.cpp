// What kestrane-cloud does with a data manager's uploads: a clip's thumbnail stored by the
// project's data manager or an administrator becomes the clip's "thumb" (and its list item's),
// one stored by anyone else changes nothing, one that comes before its clip waits for it; a
// proxy put through a "zelvorn" address becomes the clip's "h264", which answers byte ranges.
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/stack_documents.h"
#include "firebase/functions/testing/cloud_session.h"
#include "firebase/storage/testing/session_storage.h"
#include "http/http_client.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

using namespace kestrane;
using namespace kestrane::firebase;
using kestrane::test_support::runToEnd;

namespace
{

using namespace std::chrono_literals;

// A signed-up person with their functions and storage clients.
struct Uploader {
    explicit Uploader(const QString &prefix)
    {
        uid = cloud.signUp(prefix);
        storage = test_support::sessionStorage(cloud);
    }
    // Stores a thumbnail of the clip as the syncer names it; its download token.
    QString storeThumbnail(const QString &projectId, const QString &clip, const QByteArray &bytes)
    {
        const QString name
            = QStringLiteral("%1/%2/thumbnails/%3/%4.jpg")
                  .arg(uid, projectId, QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex()),
                      clip);
        return runToEnd(storage->ref(name).putData(bytes)).downloadTokens;
    }
    test_support::CloudSession cloud;
    QString uid;
    std::unique_ptr<FirebaseStorage> storage;
};

class UploadProcessing : public test_support::StackDocumentsTest
{
protected:
    void SetUp() override
    {
        StackDocumentsTest::SetUp();
        if (IsSkipped())
            return;
        projectId = generateDocumentId();
        runToEnd(admin->document(project()).set({ { u"name"_qs, u"Uploads"_qs } }));
    }

    QString project() const { return u"projects/"_qs + projectId; }
    void addClip(const QString &name)
    {
        runToEnd(admin->document(project() + u"/clips/"_qs + name)
                     .set({ { u"name"_qs, name }, { u"scene"_qs, u"1"_qs } }));
    }
    void addMember(const Uploader &who, const QVariantMap &permissions)
    {
        runToEnd(admin->document(project() + u"/users/"_qs + who.uid)
                     .set({ { u"permissions"_qs, permissions } }));
    }
    QVariantMap read(const QString &path) { return runToEnd(admin->document(path).get()).data(); }
    QString clipField(const QString &clip, const QString &field)
    {
        return read(project() + u"/clips/"_qs + clip).value(field).toString();
    }
    // Until the field of the clip (and, with basic, of its list item) is set; its value, or
    // nothing when that did not come.
    QString waitForField(const QString &clip, const QString &field, bool basic = false)
    {
        QString value;
        const bool set = test_support::processEventsUntil(
            [&] {
                value = clipField(clip, field);
                if (basic && !value.isEmpty())
                    return read(project() + u"/clips_basic/"_qs + clip).value(field).toString()
                        == value;
                return !value.isEmpty();
            },
            30s);
        return set ? value : QString();
    }

    QString projectId;
};

struct ThumbnailCase {
    const char *name;
    QVariantMap permissions; // empty: no member document
    bool sets;
};

TEST_F(UploadProcessing, AThumbnailOfTheDataManagerOrAnAdministratorBecomesTheClipsThumb)
{
    // The refused first: they are handled before the accepted ones are set.
    const ThumbnailCase cases[] = {
        { "dailies", { { u"dailies"_qs, true }, { u"transfers"_qs, false } }, false },
        { "stranger", {}, false },
        { "transfers", { { u"transfers"_qs, true } }, true },
        { "admin", { { u"admin"_qs, true } }, true },
    };
    std::vector<std::pair<const ThumbnailCase *, QString>> refused;
    for (const ThumbnailCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString clip = u"C-"_qs + QLatin1String(c.name);
        addClip(clip);
        Uploader who(QLatin1String(c.name));
        if (!c.permissions.isEmpty())
            addMember(who, c.permissions);
        const QByteArray bytes = "JPEG of " + QByteArray(c.name);
        const QString token = who.storeThumbnail(projectId, clip, bytes);
        if (!c.sets) {
            refused.emplace_back(&c, clip);
            continue;
        }
        const QString thumb = waitForField(clip, u"thumb"_qs, true);
        ASSERT_FALSE(thumb.isEmpty());
        // The download address, as the demo clips have theirs: it serves the bytes.
        EXPECT_TRUE(thumb.startsWith(test_support::LocalStack::get().cloudUrl().toString()))
            << thumb.toStdString();
        EXPECT_TRUE(thumb.endsWith(u"token="_qs + token)) << thumb.toStdString();
        http::HttpClient plain;
        const http::HttpResponse picture
            = runToEnd(plain.send(http::HttpRequest::get(QUrl(thumb))));
        EXPECT_EQ(picture.status, 200);
        EXPECT_TRUE(picture.body == bytes);
        EXPECT_EQ(clipField(clip, u"scene"_qs), u"1"_qs) << "the other fields stay";
    }
    for (const auto &[c, clip] : refused)
        EXPECT_TRUE(clipField(clip, u"thumb"_qs).isEmpty()) << c->name;
}

TEST_F(UploadProcessing, AThumbnailThatComesBeforeItsClipWaitsForIt)
{
    Uploader dm(u"early"_qs);
    addMember(dm, { { u"transfers"_qs, true } });
    dm.storeThumbnail(projectId, u"Later"_qs, "early bytes");
    // The clip's own write comes after the upload (the syncer's batch runs beside it).
    addClip(u"Later"_qs);
    EXPECT_FALSE(waitForField(u"Later"_qs, u"thumb"_qs, true).isEmpty());
    EXPECT_EQ(clipField(u"Later"_qs, u"scene"_qs), u"1"_qs);
}

TEST_F(UploadProcessing, AProxyPutThroughItsAddressBecomesTheClipsStreamableH264)
{
    addClip(u"A001C001"_qs);
    Uploader dm(u"proxy"_qs);
    addMember(dm, { { u"transfers"_qs, true } });
    const QString put = runToEnd(
        dm.cloud.functions->httpsCallable(u"zelvorn"_qs)
            .call(QJsonObject { { u"projectId"_qs, projectId },
                { u"fileName"_qs, u"Day 1/A001C001.mov"_qs }, { u"method"_qs, u"put_object"_qs } }))
                            .toString();
    QByteArray bytes(100000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    http::HttpClient plain;
    http::HttpRequest upload;
    upload.method = "PUT";
    upload.url = QUrl(put);
    upload.body = bytes;
    upload.setHeader("content-type", "application/octet-stream");
    upload.setHeader("content-length", QByteArray::number(bytes.size()));
    ASSERT_EQ(runToEnd(plain.send(upload)).status, 200);

    const QString h264 = waitForField(u"A001C001"_qs, u"h264"_qs);
    ASSERT_FALSE(h264.isEmpty());
    EXPECT_TRUE(test_support::processEventsUntil(
        [&] {
            return read(project() + u"/clips_basic/A001C001"_qs).value(u"hasVideo"_qs).toBool();
        },
        30s));
    // A player seeks: one range of the proxy; a download takes the whole.
    http::HttpRequest seek = http::HttpRequest::get(QUrl(h264));
    seek.setHeader("range", "bytes=1000-1999");
    const http::HttpResponse part = runToEnd(plain.send(seek));
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.header("content-range"), "bytes 1000-1999/100000");
    EXPECT_TRUE(part.body == bytes.mid(1000, 1000));
    const http::HttpResponse whole = runToEnd(plain.send(http::HttpRequest::get(QUrl(h264))));
    EXPECT_EQ(whole.status, 200);
    EXPECT_TRUE(whole.body == bytes);
}

} // namespace
