/*
 * Checks the file store and the secret store's fallback by saving, loading and clearing sessions
 * in temporary folders. Each coroutine is run to its end before the next step, so the file on disk
 * can be inspected in between. The fallback test depends on the machine and skips itself where a
 * secret service answers.
 */
#include "async/testing/run_to_end.h"
#include "firebase/auth/session_store.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::firebase;

namespace
{
const QJsonObject kSession { { u"uid"_qs, u"u1"_qs },
    { u"refreshToken"_qs, u"secret-refresh-token"_qs } };
}

TEST(FileSessionStore, KeepsTheSessionInAnOwnerOnlyFileAndForgetsIt)
{
    QTemporaryDir dir;
    // The "nested" folder does not exist yet, so save() has to create it.
    FileSessionStore store(dir.filePath(u"nested/session.json"_qs));
    EXPECT_FALSE(test_support::runToEnd(store.load()).has_value());
    test_support::runToEnd(store.save(kSession));
    // Qt reports the current user's rights in separate User bits. They are masked out, and the
    // equality then demands owner read and write with no group or other rights.
    EXPECT_EQ(
        QFileInfo(store.path()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(test_support::runToEnd(store.load()), kSession);

    // A second save replaces the whole file.
    test_support::runToEnd(store.save({ { u"uid"_qs, u"u2"_qs } }));
    // Comparing the whole object shows that the refreshToken of the first save is gone, not
    // merged.
    EXPECT_EQ(test_support::runToEnd(store.load()), (QJsonObject { { u"uid"_qs, u"u2"_qs } }));

    test_support::runToEnd(store.clear());
    EXPECT_FALSE(QFile::exists(store.path()));
    EXPECT_FALSE(test_support::runToEnd(store.load()).has_value());
}

TEST(FileSessionStore, DamagedFileCountsAsNoSession)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"session.json"_qs);
    {
        // The inner scope closes the file, so the truncated JSON is on disk before the store reads
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"uid\": \"u1\", \"refreshTo");
    }
    FileSessionStore store(path);
    EXPECT_FALSE(test_support::runToEnd(store.load()).has_value());
}

// This machine has no secret service: the store must notice it quickly and use the file.
TEST(SecretSessionStore, FallsBackToTheOwnerOnlyFileWithoutASecretService)
{
    QTemporaryDir dir;
    const QString fallback = dir.filePath(u"auth_session.json"_qs);
    SecretSessionStore store(u"KestraneTest"_qs, u"firebase:authUser:test"_qs, fallback);
    test_support::runToEnd(store.save(kSession), std::chrono::seconds(20));
    // Meaningful only after an operation has run, since the flag starts out false.
    if (!store.usedFallback())
        GTEST_SKIP() << "A secret service answers on this machine";
    EXPECT_TRUE(QFile::exists(fallback));
    EXPECT_EQ(
        QFileInfo(fallback).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(test_support::runToEnd(store.load(), std::chrono::seconds(20)), kSession);
    test_support::runToEnd(store.clear(), std::chrono::seconds(20));
    EXPECT_FALSE(QFile::exists(fallback));
}
