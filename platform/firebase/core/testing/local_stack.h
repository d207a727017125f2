#pragma once
// For tests against the local stack: the addresses that the ctest fixture "local_stack" wrote
// (the file named by KESTRANE_LOCAL_STACK_ENV), and calls of kestrane-cloud's local endpoints.
//
//   TEST(X, Y) {
//       KESTRANE_REQUIRE_LOCAL_STACK();          // skips when no stack runs
//       LocalStack::get().applyToEnvironment();   // FIREBASE_AUTH_EMULATOR_HOST=... for the
//       clients
//   }

#include "async/testing/run_to_end.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class QProcess;
class QTemporaryDir;

namespace kestrane::test_support
{

class LocalStack
{
public:
    // The stack's addresses; nullptr when the env file is missing or names no kestrane-cloud.
    static const LocalStack *find();
    static const LocalStack &get();

    // A kestrane-cloud of the test's own (the stack's program, KESTRANE_CLOUD_BIN of the env
    // file), on a free 127.0.0.1 port with a fresh data folder, stopped when the object goes.
    // For tests that move the server's clock or change its limits, which would disturb the other
    // tests that share the stack; arguments go to its "serve" command (such as
    // "--request-time-limit", "0.3"). nullptr when it cannot be started. It ends with the thread
    // that started it (and so with the test program, however that ends).
    static std::unique_ptr<LocalStack> startPrivateCloud(const QStringList &arguments = {});
    LocalStack();
    ~LocalStack();
    LocalStack(const LocalStack &) = delete;
    LocalStack &operator=(const LocalStack &) = delete;

    QString value(const QString &key) const { return m_values.value(key); }
    // The process id of a private kestrane-cloud; 0 for the shared stack.
    qint64 processId() const;
    QString projectId() const;
    // http://127.0.0.1:<port> of kestrane-cloud.
    QUrl cloudUrl(const QString &path = QString()) const;
    // Sets every KEY=VALUE of the env file in this process's environment.
    void applyToEnvironment() const;

    // A new, unique e-mail address for a test account.
    static QString uniqueEmail(const QString &prefix);

    // POST or GET to kestrane-cloud with "authorization: Bearer owner" (unless asOwner is false);
    // the answer's status and JSON body.
    struct Answer {
        int status = 0;
        QJsonObject body;
    };
    Answer post(const QString &path, const QJsonObject &body, bool asOwner = true) const;
    Answer get(const QString &path, bool asOwner = true) const;

    // Identity service shortcuts.
    Answer signUp(const QString &email, const QString &password) const;
    // Marks the account's address verified through its verification mail's code.
    void verifyEmail(const QString &idToken) const;
    // The code sent for a phone session.
    QString verificationCode(const QString &sessionInfo) const;
    // Moves kestrane-cloud's clock; 0 puts it back.
    void setClockOffset(qint64 seconds) const;
    // The folder of a private kestrane-cloud's data (removed with this object), else empty.
    QString dataFolderPath() const;

private:
    QMap<QString, QString> m_values;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_dataFolder;
};

} // namespace kestrane::test_support

#define KESTRANE_REQUIRE_LOCAL_STACK()                                                             \
    do {                                                                                           \
        if (!::kestrane::test_support::LocalStack::find())                                         \
            GTEST_SKIP() << "The local stack is not running (no KESTRANE_LOCAL_STACK_ENV with "    \
                            "kestrane-cloud's address)";                                           \
    } while (false)
