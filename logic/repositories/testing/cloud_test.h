#pragma once
// The base of the repositories' tests against the local stack: a document store project of its
// own per test case with the rules of localcloud/firestore.rules, an administrator's client for
// setting up documents, clients signed in as any user, and the log records of the test.

#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/emulator_project_test.h"
#include "logging/logger.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrane::test_support
{

// An unsigned ID token for the emulator, which checks the claims but not the signature.
inline QString mintIdToken(const QString &projectId, const QString &uid, const QString &email)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject header { { QStringLiteral("alg"), QStringLiteral("none") },
        { QStringLiteral("typ"), QStringLiteral("JWT") } };
    const QJsonObject payload { { QStringLiteral("iss"),
                                    QStringLiteral("https://securetoken.google.com/") + projectId },
        { QStringLiteral("aud"), projectId }, { QStringLiteral("auth_time"), now },
        { QStringLiteral("user_id"), uid }, { QStringLiteral("sub"), uid },
        { QStringLiteral("iat"), now }, { QStringLiteral("exp"), now + 3600 },
        { QStringLiteral("email"), email }, { QStringLiteral("email_verified"), true },
        { QStringLiteral("firebase"),
            QJsonObject { { QStringLiteral("sign_in_provider"), QStringLiteral("password") },
                { QStringLiteral("identities"), QJsonObject() } } } };
    const auto encode = [](const QJsonObject &o) {
        return QJsonDocument(o)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(encode(header) + '.' + encode(payload) + '.');
}

// Collects the records of the test.
class RecordingAppender : public logging::Appender
{
public:
    void append(const logging::LogRecord &record) override { records.push_back(record); }
    int count(const QString &logger, const QString &prefix) const
    {
        int n = 0;
        for (const auto &r : records)
            n += r.loggerName == logger && r.message.startsWith(prefix);
        return n;
    }
    QStringList messages(const QString &logger) const
    {
        QStringList list;
        for (const auto &r : records)
            if (r.loggerName == logger)
                list.append(r.message);
        return list;
    }
    std::vector<logging::LogRecord> records;
};

class CloudTest : public EmulatorProjectTest
{
protected:
    void SetUp() override
    {
        EmulatorProjectTest::SetUp();
        if (HasFatalFailure())
            return;
#ifdef KESTRANE_FIRESTORE_RULES
        QFile rules(QStringLiteral(KESTRANE_FIRESTORE_RULES));
        ASSERT_TRUE(rules.open(QIODevice::ReadOnly)) << KESTRANE_FIRESTORE_RULES;
        wait(test_support::setProjectRules(projectId, QString::fromUtf8(rules.readAll())));
#endif
        admin.emplace(test_support::emulatorOptions(projectId),
            firebase::fixedToken(QStringLiteral("owner")));
        log = std::make_shared<RecordingAppender>();
        logging::Logger::root().addAppender(log);
    }
    void TearDown() override
    {
        if (log)
            logging::Logger::root().removeAppender(log);
    }

    // A client signed in as the user.
    firebase::Firestore as(const QString &uid)
    {
        return firebase::Firestore(test_support::emulatorOptions(projectId),
            firebase::fixedToken(
                mintIdToken(projectId, uid, uid + QStringLiteral("@example.com"))));
    }

    bool until(const std::function<bool()> &done)
    {
        return test_support::processEventsUntil(done, std::chrono::seconds(20));
    }
    // Lets queued events run for a moment (to show that nothing more arrives).
    void settle(std::chrono::milliseconds time = std::chrono::milliseconds(300))
    {
        const QDeadlineTimer deadline(time);
        test_support::processEventsUntil(
            [&deadline]() -> bool { return deadline.hasExpired(); }, time * 2);
    }

    void put(const QString &path, const QVariantMap &data)
    {
        wait(admin->document(path).set(data));
    }
    QVariantMap read(const QString &path)
    {
        const auto snapshot = wait(admin->document(path).get());
        return snapshot.exists() ? snapshot.data() : QVariantMap();
    }
    bool exists(const QString &path)
    {
        return wait(admin->document(path).get()).exists();
    }

    // The code of what the task throws, Ok when it succeeds.
    template <typename T> firebase::FirestoreException::Code errorOf(QCoro::Task<T> task)
    {
        try {
            wait(std::move(task));
        } catch (const firebase::FirestoreException &e) {
            return e.code();
        }
        return firebase::FirestoreException::Code::Ok;
    }

    std::optional<firebase::Firestore> admin;
    std::shared_ptr<RecordingAppender> log;
};

// Everything a stream delivered to one subscription.
template <typename T> struct CloudStreamRecorder {
    std::vector<T> values;
    std::vector<std::exception_ptr> errors;
    bool done = false;
    async::Subscription subscription;

    void listen(const async::Stream<T> &stream)
    {
        subscription
            = stream.subscribe(async::Observer<T> { [this](const T &v) { values.push_back(v); },
                [this](std::exception_ptr e) { errors.push_back(e); }, [this] { done = true; } });
    }
    const T &last() const { return values.back(); }
};

} // namespace kestrane::test_support
