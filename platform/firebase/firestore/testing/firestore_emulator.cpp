/*
 * Finds the local Firestore emulator through the environment, builds client options for it and
 * sends its administrative requests. loadLocalStack comes first: it may fill the environment from
 * a file, and firestoreEmulatorHost reads the variable afresh on each call, with no copy kept.
 * Rules and deletions both go through send, which checks the host once more and turns a failed
 * request into an exception.
 */
#include "firebase/firestore/testing/firestore_emulator.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcoronetworkreply.h>

#include <atomic>
#include <stdexcept>

namespace kestrane::test_support
{

namespace
{

// The colon belongs to the prefix, so a longer host name that merely begins with "localhost" does
// not match, and neither does an empty text.
bool isLocal(const QString &hostPort)
{
    return hostPort.startsWith(QLatin1String("127.0.0.1:"))
        || hostPort.startsWith(QLatin1String("localhost:"));
}

// A coroutine does not copy what its reference parameters refer to. The callers below pass
// temporaries and await the call in the same expression, which keeps them alive until it ends.
QCoro::Task<void> send(const QByteArray &verb, const QString &path, const QByteArray &body)
{
    const QString host = firestoreEmulatorHost();
    if (!isLocal(host))
        throw std::runtime_error("the Firestore emulator is not on 127.0.0.1");
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(QStringLiteral("http://") + host + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The emulator takes this token as the owner's, to whom the security rules do not apply.
    request.setRawHeader("Authorization", "Bearer owner");
    QNetworkReply *reply = nam.sendCustomRequest(request, verb, body);
    co_await reply;
    // Status and body are read before deleteLater; the reply itself stays valid for the check
    // below, because nothing returns to the event loop in between. Only 200 counts as success, and
    // the body goes into the message since it holds the emulator's explanation.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        throw std::runtime_error(("emulator request " + verb + " " + path.toUtf8()
            + " failed: " + QByteArray::number(status) + " " + answer)
                                     .toStdString());
}

} // namespace

bool loadLocalStack(QString *error)
{
    const QString envFile = qEnvironmentVariable("KESTRANE_LOCAL_STACK_ENV");
    if (!envFile.isEmpty()) {
        QFile file(envFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            if (error)
                *error = QStringLiteral("cannot read the local stack's file %1").arg(envFile);
            return false;
        }
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            const qsizetype eq = line.indexOf('=');
            // Skips blank lines, comments, lines without '=' and lines with nothing before it.
            // Only the first '=' separates, so A=b=c sets A to "b=c".
            if (line.isEmpty() || line.startsWith('#') || eq <= 0)
                continue;
            // Replaces a value that is already set, so the file wins over the inherited
            // environment.
            qputenv(line.left(eq).constData(), line.mid(eq + 1));
        }
    }
    // Read only after the file, so an address from either source passes the same checks.
    const QString host = firestoreEmulatorHost();
    if (host.isEmpty()) {
        if (error)
            *error = QStringLiteral("no local stack: KESTRANE_LOCAL_STACK_ENV and "
                                    "FIRESTORE_EMULATOR_HOST are unset");
        return false;
    }
    if (!isLocal(host)) {
        if (error)
            *error = QStringLiteral("FIRESTORE_EMULATOR_HOST=%1 is not on 127.0.0.1").arg(host);
        return false;
    }
    return true;
}

QString firestoreEmulatorHost()
{
    return qEnvironmentVariable("FIRESTORE_EMULATOR_HOST");
}

QString uniqueProjectId(const QString &hint)
{
    static std::atomic<int> counter { 0 };
    // The counter separates calls with the same hint in one process, the process id separates test
    // programs running side by side, and the random number covers a process id that is used again.
    const QByteArray seed = hint.toUtf8() + QByteArray::number(QCoreApplication::applicationPid())
        + QByteArray::number(counter++)
        + QByteArray::number(QRandomGenerator::global()->generate64());
    // Hashing removes characters of the hint that an id may not contain and fixes the length: "t-"
    // and 12 hex digits, 14 characters in all.
    const QByteArray hash
        = QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("t-") + QString::fromLatin1(hash);
}

firebase::FirestoreOptions emulatorOptions(const QString &projectId, const QString &host)
{
    firebase::FirestoreOptions o;
    o.projectId = projectId;
    // A given host takes the place of the emulator's own, for instance the address of a TcpProxy
    // standing in front of it.
    o.emulatorHost = host.isEmpty() ? firestoreEmulatorHost() : host;
    o.callTimeout = std::chrono::seconds(30);
    o.listenRetry.firstDelay = std::chrono::milliseconds(10);
    o.listenRetry.initialDelay = std::chrono::milliseconds(10);
    o.listenRetry.maxDelay = std::chrono::milliseconds(100);
    // The emulator answers a target within milliseconds, even with a dozen tests at work.
    o.listenGuard.answerTimeout = kTestListenGuard;
    o.listenGuard.silenceTimeout = kTestListenGuard;
    return o;
}

QString openRules()
{
    return QStringLiteral("rules_version = '2';\n"
                          "service cloud.firestore {\n"
                          "  match /databases/{database}/documents {\n"
                          "    match /{document=**} { allow read, write: if true; }\n"
                          "  }\n"
                          "}\n");
}

QCoro::Task<void> setProjectRules(const QString &projectId, const QString &rules)
{
    QJsonObject file { { QStringLiteral("content"), rules } };
    // The endpoint expects the rules as a list of files: {"rules":{"files":[{"content":"..."}]}}.
    QJsonObject body { { QStringLiteral("rules"),
        QJsonObject { { QStringLiteral("files"), QJsonArray { file } } } } };
    co_await send("PUT", QStringLiteral("/emulator/v1/projects/%1:securityRules").arg(projectId),
        QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QCoro::Task<void> clearProjectDocuments(const QString &projectId)
{
    // Clears the default database of this one project; its rules are not touched.
    co_await send("DELETE",
        QStringLiteral("/emulator/v1/projects/%1/databases/(default)/documents").arg(projectId),
        QByteArray());
}

} // namespace kestrane::test_support
