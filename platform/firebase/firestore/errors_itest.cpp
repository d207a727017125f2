// Faults against the emulator: a refusal, a missing document and an unreachable host reach the
// caller as distinct errors with the server's message; the token provider's ID token is what
// the rules see.
#include "firebase/firestore/itest_fixture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

namespace kestrane::firebase
{
namespace
{

using Code = FirestoreException::Code;

const char kDenyAll[] = "rules_version='2';service cloud.firestore{match /databases/{db}/documents"
                        "{match /{d=**}{allow read, write: if false;}}}";
const char kOwnDocument[]
    = "rules_version='2';service cloud.firestore{match /databases/{db}/documents"
      "{match /users/{uid}{allow read, write: if request.auth != null && "
      "request.auth.uid == uid;}}}";

// An unsigned ID token of the shape the identity service issues; the emulator reads its claims.
QString idToken(const QString &projectId, const QString &uid)
{
    const auto part = [](const QJsonObject &o) {
        return QJsonDocument(o)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject header { { k("alg"), k("none") }, { k("typ"), k("JWT") } };
    const QJsonObject claims { { k("iss"), k("https://securetoken.google.com/") + projectId },
        { k("aud"), projectId }, { k("sub"), uid }, { k("user_id"), uid }, { k("iat"), now },
        { k("auth_time"), now }, { k("exp"), now + 3600 },
        { k("firebase"), QJsonObject { { k("sign_in_provider"), k("password") } } } };
    return QString::fromLatin1(part(header) + '.' + part(claims) + '.');
}

quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

using FirestoreErrors = EmulatorTest;

TEST_F(FirestoreErrors, RefusalMissingDocumentAndUnreachableHostAreDistinct)
{
    wait(test_support::setProjectRules(projectId, k(kDenyAll)));
    Firestore unreachable(
        test_support::emulatorOptions(projectId, QStringLiteral("127.0.0.1:%1").arg(closedPort())));
    const Firestore owner(test_support::emulatorOptions(projectId), fixedToken(k("owner")));

    struct Case {
        const char *name;
        std::function<QCoro::Task<void>()> call;
        Code code;
    } cases[] = {
        { "read refused", [&]() -> QCoro::Task<void> { co_await db->document(k("a/b")).get(); },
            Code::PermissionDenied },
        { "write refused",
            [&] {
                return db->document(k("a/b")).set({ { k("v"), 1 } });
            },
            Code::PermissionDenied },
        { "query refused", [&]() -> QCoro::Task<void> { co_await db->collection(k("a")).get(); },
            Code::PermissionDenied },
        { "update of a missing document",
            [&] {
                return owner.document(k("a/b")).update({ { k("v"), 1 } });
            },
            Code::NotFound },
        { "read from an unreachable host",
            [&]() -> QCoro::Task<void> { co_await unreachable.document(k("a/b")).get(); },
            Code::Unavailable },
        { "write to an unreachable host", [&] { return unreachable.document(k("a/b")).set({}); },
            Code::Unavailable },
        { "query of an unreachable host",
            [&]() -> QCoro::Task<void> { co_await unreachable.collection(k("a")).get(); },
            Code::Unavailable },
    };
    for (auto &c : cases) {
        EXPECT_EQ(errorOf(c.call()), c.code) << c.name << ": " << lastError.toStdString();
        EXPECT_FALSE(lastError.isEmpty()) << c.name;
    }
    // A missing document read by someone allowed to read it is no error.
    const DocumentSnapshot missing = wait(owner.document(k("a/b")).get());
    EXPECT_FALSE(missing.exists());
    // Nothing was written by the refused or failed writes.
    EXPECT_TRUE(wait(owner.collection(k("a")).get()).isEmpty());
}

TEST_F(FirestoreErrors, TheTokenProvidersIdTokenIsWhatTheRulesSee)
{
    wait(test_support::setProjectRules(projectId, k(kOwnDocument)));
    int asked = 0;
    QString current;
    // An asynchronous provider, as the auth client's will be; it is asked before every call.
    const Firestore signedIn(
        test_support::emulatorOptions(projectId), [&]() -> QCoro::Task<QString> {
            ++asked;
            co_return current;
        });
    current = idToken(projectId, k("u1"));
    EXPECT_EQ(errorOf(signedIn.document(k("users/u1")).set({ { k("v"), 1 } })), Code::Ok)
        << lastError.toStdString();
    EXPECT_EQ(
        errorOf(signedIn.document(k("users/u2")).set({ { k("v"), 1 } })), Code::PermissionDenied);
    current.clear(); // signed out: no authorization at all
    EXPECT_EQ(
        errorOf([&]() -> QCoro::Task<void> { co_await signedIn.document(k("users/u1")).get(); }()),
        Code::PermissionDenied);
    EXPECT_EQ(asked, 3);
    // An immediate provider works the same.
    const Firestore u2(test_support::emulatorOptions(projectId),
        immediateToken([&] { return idToken(projectId, k("u2")); }));
    EXPECT_EQ(errorOf(u2.document(k("users/u2")).set({ { k("v"), 2 } })), Code::Ok)
        << lastError.toStdString();
    // The emulator's administrator passes any rules.
    wait(test_support::setProjectRules(projectId, k(kDenyAll)));
    const Firestore owner(test_support::emulatorOptions(projectId), fixedToken(k("owner")));
    EXPECT_TRUE(sameMap(wait(owner.document(k("users/u2")).get()).data(), { { k("v"), 2 } }));
}

// The listeners share a stream that was opened with the token of its time: a listener added
// after the user changed must be sent under the new token, and the old ones follow it.
TEST_F(FirestoreErrors, ListenersFollowTheCurrentIdToken)
{
    wait(test_support::setProjectRules(projectId, k(kOwnDocument)));
    const Firestore owner(test_support::emulatorOptions(projectId), fixedToken(k("owner")));
    wait(owner.document(k("users/u1")).set({ { k("v"), 1 } }));
    wait(owner.document(k("users/u2")).set({ { k("v"), 2 } }));
    QString current = idToken(projectId, k("u1"));
    const Firestore client(
        test_support::emulatorOptions(projectId), immediateToken([&] { return current; }));

    std::vector<DocumentSnapshot> first, second;
    std::optional<FirestoreException> firstError, secondError;
    auto reg1 = client.document(k("users/u1"))
                    .addSnapshotListener([&](const DocumentSnapshot &s) { first.push_back(s); },
                        [&](const FirestoreException &e) { firstError = e; });
    ASSERT_TRUE(test_support::processEventsUntil([&] { return !first.empty() || firstError; }));
    ASSERT_FALSE(firstError) << firstError->what();

    current = idToken(projectId, k("u2")); // another user signs in
    auto reg2 = client.document(k("users/u2"))
                    .addSnapshotListener([&](const DocumentSnapshot &s) { second.push_back(s); },
                        [&](const FirestoreException &e) { secondError = e; });
    ASSERT_TRUE(test_support::processEventsUntil(
        [&] { return (!second.empty() || secondError) && firstError; }));
    ASSERT_FALSE(secondError) << secondError->what();
    EXPECT_EQ(second.back().data().value(k("v")), QVariant::fromValue<qint64>(2));
    // u2 may not read u1's document: that listener ends with the refusal.
    EXPECT_EQ(firstError->code(), Code::PermissionDenied);
    EXPECT_FALSE(reg1.isActive());
    EXPECT_TRUE(reg2.isActive());
}

TEST_F(FirestoreErrors, AListenerOfAnInvalidQueryGetsTheServersError)
{
    std::optional<FirestoreException> error;
    auto reg
        = db->collection(k("a"))
              .where(k("x"), Query::Operator::NotIn, QVariantList { 1 })
              .where(k("y"), Query::Operator::NotIn, QVariantList { 2 })
              .addSnapshotListener([](const QuerySnapshot &) { ADD_FAILURE() << "a snapshot"; },
                  [&](const FirestoreException &e) { error = e; });
    ASSERT_TRUE(test_support::processEventsUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->code(), Code::InvalidArgument) << error->what();
    EXPECT_FALSE(reg.isActive());
}

TEST_F(FirestoreErrors, InvalidPathsAreRefusedAtOnce)
{
    EXPECT_THROW(db->document(k("users")), FirestoreException);
    EXPECT_THROW(db->collection(k("users/u1")), FirestoreException);
    EXPECT_THROW(db->document(k("users//u1")), FirestoreException);
    EXPECT_EQ(
        errorOf(db->document(k("users/u1")).update({ { k("a..b"), 1 } })), Code::InvalidArgument);
}

} // namespace
} // namespace kestrane::firebase
