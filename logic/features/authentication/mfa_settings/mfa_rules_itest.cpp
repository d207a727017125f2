// The document store's rules for projects that require a second factor, against the Firestore
// emulator with ID tokens of kestrane-cloud: a member whose session has no second factor reads
// the project and its members (the lock screen needs them) but none of its clips, bins and
// comments; a member who signed in with the code reads and writes them; in a project without the
// requirement both do.

#include "features/authentication/mfa_settings/testing/mfa_local_stack.h"

#include "firebase/firestore/testing/firestore_emulator.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

#include <gtest/gtest.h>

namespace kestrane::authentication
{
namespace
{

using test_support::LocalStack;

// One REST call of the emulator's document interface; the HTTP status.
int documentCall(const QByteArray &verb, const QString &path, const QString &bearer,
    const QJsonObject &fields = {})
{
    static QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://") + test_support::firestoreEmulatorHost()
        + QStringLiteral("/v1/projects/") + LocalStack::get().projectId()
        + QStringLiteral("/databases/(default)/documents/") + path));
    if (!bearer.isEmpty())
        request.setRawHeader("authorization", "Bearer " + bearer.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body
        = QJsonDocument(QJsonObject { { QStringLiteral("fields"), fields } }).toJson();
    QNetworkReply *reply
        = network.sendCustomRequest(request, verb, verb == "GET" ? QByteArray() : body);
    test_support::processEventsUntil([reply] { return reply->isFinished(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

QJsonObject text(const QString &value)
{
    return { { QStringLiteral("stringValue"), value } };
}

class MfaRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        QString error;
        ASSERT_TRUE(test_support::loadLocalStack(&error)) << error.toStdString();
        stack = std::make_unique<test_support::MfaLocalStack>();
    }

    // A project with a member each of the given uids and one document of every kind.
    QString makeProject(bool mfaRequired, const QStringList &members)
    {
        const QString id
            = QStringLiteral("mfa-rules-") + QUuid::createUuid().toString(QUuid::Id128);
        const QString root = QStringLiteral("projects/") + id;
        EXPECT_EQ(documentCall("PATCH", root, QStringLiteral("owner"),
                      { { QStringLiteral("name"), text(QStringLiteral("Locked")) },
                          { QStringLiteral("mfaRequired"),
                              QJsonObject { { QStringLiteral("booleanValue"), mfaRequired } } } }),
            200);
        // Administrators, so that the bins' own rules (readers, creator) let them through.
        const QJsonObject admin { { QStringLiteral("mapValue"),
            QJsonObject { { QStringLiteral("fields"),
                QJsonObject { { QStringLiteral("admin"),
                    QJsonObject { { QStringLiteral("booleanValue"), true } } } } } } } };
        for (const QString &uid : members)
            EXPECT_EQ(documentCall("PATCH", root + QStringLiteral("/users/") + uid,
                          QStringLiteral("owner"),
                          { { QStringLiteral("id"), text(uid) },
                              { QStringLiteral("permissions"), admin } }),
                200);
        for (const char *path : kDocuments)
            EXPECT_EQ(documentCall("PATCH", root + QLatin1Char('/') + QLatin1String(path),
                          QStringLiteral("owner"), { { keyOf(path), text(u"seed"_qs) } }),
                200);
        return root;
    }

    // The key that a document's write changes: a clip's scene (a key that the Silverstack sync
    // writes, as the administrators may), else a text.
    static QString keyOf(const char *path)
    {
        return QLatin1String(path) == QLatin1String("clips/c1") ? QStringLiteral("scene")
                                                                : QStringLiteral("text");
    }

    static constexpr const char *kDocuments[] = { "clips/c1", "clips_basic/c1",
        "clips/c1/comments/k1", "bins/b1", "bins/b1/clips/c1", "comments/k1" };

    std::unique_ptr<test_support::MfaLocalStack> stack;
};

TEST_F(MfaRules, ProjectRequiringSecondFactorRefusesSessionsWithoutOne)
{
    async::FakeClock clock;
    FirebaseAuthFacade facade(stack->facadeDependencies(&clock));
    const QString password = QStringLiteral("pw-123456");

    // A member without a second factor: the password session's token.
    stack->signUpVerified(QStringLiteral("rules-plain"), password);
    const QString plainUid = stack->auth->currentUser()->uid;
    const QString plainToken = test_support::runToEnd(stack->auth->getIdToken(true));

    // A member with one: enrolled, then signed in again with the code.
    const QString email = stack->signUpVerified(QStringLiteral("rules-mfa"), password);
    const QString mfaUid = stack->auth->currentUser()->uid;
    const QString enrolledToken = test_support::runToEnd(stack->auth->getIdToken(true));
    const QString session
        = test_support::runToEnd(facade.startMFAEnrollment(QStringLiteral("+15550004321")));
    test_support::runToEnd(facade.finalizeMFAEnrollment(
        LocalStack::get().verificationCode(session), QStringLiteral("+15550004321"), session));
    test_support::runToEnd(facade.signOut());
    stack->signInWithCode(facade, email, password);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(test_support::runToEnd(facade.mfaEnabled()));
    const QString mfaToken = test_support::runToEnd(stack->auth->getIdToken(true));

    const QString locked = makeProject(true, { plainUid, mfaUid });
    const QString open = makeProject(false, { plainUid, mfaUid });

    struct Row {
        const char *who;
        QString token;
        QString project;
        bool reviews; // reads and writes clips, bins and comments
    } rows[] = {
        { "no second factor, locked project", plainToken, locked, false },
        { "same member, token from before the enrolment", enrolledToken, locked, false },
        { "signed in with the code, locked project", mfaToken, locked, true },
        { "no second factor, open project", plainToken, open, true },
        { "signed in with the code, open project", mfaToken, open, true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.who);
        // The project and its members stay readable: the lock screen is drawn from them.
        EXPECT_EQ(documentCall("GET", row.project, row.token), 200);
        EXPECT_EQ(
            documentCall("GET", row.project + QStringLiteral("/users/") + plainUid, row.token),
            200);
        const int expected = row.reviews ? 200 : 403;
        for (const char *path : kDocuments) {
            const QString document = row.project + QLatin1Char('/') + QLatin1String(path);
            EXPECT_EQ(documentCall("GET", document, row.token), expected) << path;
            // The clip list is written by the server functions only; a clip's comment and a bin's
            // comment are changed by their authors alone (their own tests cover those).
            if (QLatin1String(path).startsWith(QLatin1String("clips_basic/"))
                || QLatin1String(path).startsWith(QLatin1String("clips/c1/comments/"))
                || QLatin1String(path).startsWith(QLatin1String("comments/")))
                continue;
            EXPECT_EQ(
                documentCall("PATCH", document, row.token, { { keyOf(path), text(u"edited"_qs) } }),
                expected)
                << path;
        }
    }
    // Without a sign-in nothing of the project is readable.
    EXPECT_EQ(documentCall("GET", locked + QStringLiteral("/clips/c1"), QString()), 403);
}

} // namespace
} // namespace kestrane::authentication
