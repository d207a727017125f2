// The second object store: signed addresses for PUT and GET, refused once expired or when
// used for another method or object; a GET answers one byte range too.
#include "firebase/core/testing/local_stack.h"
#include "http/http_client.h"

#include <gtest/gtest.h>

using namespace kestrane;
using kestrane::test_support::LocalStack;
using kestrane::test_support::runToEnd;

namespace
{

QUrl sign(const LocalStack &stack, const QString &method, const QString &key, int seconds)
{
    const LocalStack::Answer a = stack.post(u"/emulator/v1/objectstore:sign"_qs,
        { { u"method"_qs, method }, { u"key"_qs, key }, { u"expiresInSeconds"_qs, seconds } });
    EXPECT_EQ(a.status, 200);
    return QUrl(a.body[u"url"_qs].toString());
}

http::HttpResponse send(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
    const QByteArray &range = {})
{
    static http::HttpClient client;
    http::HttpRequest request;
    request.method = method;
    request.url = url;
    request.body = body;
    if (!range.isEmpty())
        request.setHeader("range", range);
    if (method == "PUT") {
        request.setHeader("content-type", "application/octet-stream");
        request.setHeader("content-length", QByteArray::number(body.size()));
    }
    return runToEnd(client.send(request));
}

// The test moves the server's clock: it uses a kestrane-cloud of its own, so that the other
// tests sharing the stack are not disturbed.
class ObjectStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        cloud = LocalStack::startPrivateCloud();
        ASSERT_TRUE(cloud) << "cannot start a kestrane-cloud of the test's own";
    }
    std::unique_ptr<LocalStack> cloud;
};

} // namespace

TEST_F(ObjectStore, SignedAddressesCarryTheBytesAndExpire)
{
    const QString key = u"p1/day 1/"_qs + LocalStack::uniqueEmail(u"proxy"_qs) + u".mov"_qs;
    QByteArray bytes(200000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 253);
    const QUrl put = sign(*cloud, u"PUT"_qs, key, 300);
    const QUrl get = sign(*cloud, u"GET"_qs, key, 300);
    EXPECT_EQ(send("GET", get).status, 404);
    ASSERT_EQ(send("PUT", put, bytes).status, 200);
    const http::HttpResponse download = send("GET", get);
    EXPECT_EQ(download.status, 200);
    EXPECT_TRUE(download.body == bytes) << "the bytes differ";
    // One range, as a player seeking in a proxy asks for it.
    const http::HttpResponse part = send("GET", get, {}, "bytes=150000-");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.header("content-range"), "bytes 150000-199999/200000");
    EXPECT_TRUE(part.body == bytes.mid(150000)) << "the range differs";
    const http::HttpResponse past = send("GET", get, {}, "bytes=200000-");
    EXPECT_EQ(past.status, 416);
    EXPECT_TRUE(past.body.contains("<Code>InvalidRange</Code>")) << past.body.toStdString();

    // An address is good for its method and object only.
    EXPECT_EQ(send("GET", put).status, 403);
    QUrl other = get;
    other.setPath(get.path() + u".other"_qs);
    EXPECT_EQ(send("GET", other).status, 403);
    QUrl unsigned_ = get;
    unsigned_.setQuery(QString());
    EXPECT_EQ(send("GET", unsigned_).status, 400);

    // Ten minutes later both have expired.
    cloud->setClockOffset(600);
    const http::HttpResponse expired = send("GET", get);
    EXPECT_EQ(expired.status, 400);
    EXPECT_TRUE(expired.body.contains("<Code>ExpiredToken</Code>")) << expired.body.toStdString();
    EXPECT_EQ(send("PUT", put, "late").status, 400);
    cloud->setClockOffset(0);
    EXPECT_TRUE(send("GET", get).body == bytes) << "a refused late PUT changed nothing";

    // Only the administrator signs.
    EXPECT_EQ(cloud
                  ->post(u"/emulator/v1/objectstore:sign"_qs,
                      { { u"method"_qs, u"GET"_qs }, { u"key"_qs, key } }, false)
                  .status,
        403);
}
