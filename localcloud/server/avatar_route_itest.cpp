// The avatar pictures of the local stack's kestrane-cloud, where the stack points the program's
// avatar service.
#include "firebase/core/testing/local_stack.h"
#include "http/http_client.h"

#include <QCryptographicHash>
#include <QImage>

#include <gtest/gtest.h>

using namespace kestrane;
using kestrane::test_support::LocalStack;
using kestrane::test_support::runToEnd;

namespace
{

// Hashes the address exactly as given, without trimming it or changing its case, and returns
// lower-case hex.
QString md5Of(const QString &email)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(email.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace

TEST(AvatarRoute, EveryHashHasAPictureOfItsOwnOnTheStack)
{
    KESTRANE_REQUIRE_LOCAL_STACK();
    const LocalStack &stack = LocalStack::get();
    const QString service = stack.value(QStringLiteral("KESTRANE_AVATAR_SERVICE_URL"));
    // Stops here when the address differs, as the requests below would otherwise go to some other
    // service.
    ASSERT_EQ(service, stack.cloudUrl().toString() + QStringLiteral("/avatar/"))
        << "the stack's env file points the avatar service at its kestrane-cloud";

    http::HttpClient client;
    // Uses EXPECT checks because the ASSERT macros return without a value and so cannot stand in a
    // lambda that returns an image. After a failed decoding the image is null, and the size checks
    // catch that.
    const auto picture = [&](const QString &hash) {
        const http::HttpResponse r
            = runToEnd(client.send(http::HttpRequest::get(QUrl(service + hash))));
        EXPECT_EQ(r.status, 200) << hash.toStdString();
        EXPECT_EQ(r.header(QByteArrayLiteral("content-type")), QByteArrayLiteral("image/png"));
        QImage image;
        EXPECT_TRUE(image.loadFromData(r.body, "PNG")) << hash.toStdString();
        return image;
    };
    const QImage ann = picture(md5Of(QStringLiteral("ann@example.com")));
    const QImage bob = picture(md5Of(QStringLiteral("bob@example.com")));
    ASSERT_EQ(ann.size(), QSize(80, 80));
    ASSERT_EQ(bob.size(), QSize(80, 80));
    EXPECT_NE(ann, bob);
    // Fetches the picture a second time and compares the decoded pixels with the first answer.
    EXPECT_EQ(picture(md5Of(QStringLiteral("ann@example.com"))), ann) << "the same hash, the same";
    // The empty address's hash, a query the program may add, and a text that is no hash.
    EXPECT_EQ(picture(md5Of(QString()) + QStringLiteral("?s=80")).size(), QSize(80, 80));
    // Only the size matters here: text of any form must give a complete picture.
    EXPECT_EQ(picture(QStringLiteral("not-a-hash")).size(), QSize(80, 80));
}
