#include "firebase/core/testing/local_stack.h"

#include "http/http_client.h"

#include <QFile>
#include <QJsonDocument>
#include <QUuid>

#include <stdexcept>

namespace kestrane::testutil
{

const LocalStack *LocalStack::find()
{
    static const std::optional<LocalStack> stack = []() -> std::optional<LocalStack> {
        const QString path = qEnvironmentVariable("KESTRANE_LOCAL_STACK_ENV");
        if (path.isEmpty())
            return std::nullopt;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        LocalStack s;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            const qsizetype eq = line.indexOf('=');
            if (line.isEmpty() || line.startsWith('#') || eq <= 0)
                continue;
            s.m_values.insert(
                QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        if (s.value(QStringLiteral("KESTRANE_CLOUD_URL")).isEmpty())
            return std::nullopt;
        return s;
    }();
    return stack ? &*stack : nullptr;
}

const LocalStack &LocalStack::get()
{
    const LocalStack *stack = find();
    if (!stack)
        throw std::runtime_error("The local stack is not running");
    return *stack;
}

QString LocalStack::projectId() const
{
    const QString id = value(QStringLiteral("KESTRANE_FIREBASE_PROJECT_ID"));
    return id.isEmpty() ? QStringLiteral("demo-kestrane") : id;
}

QUrl LocalStack::cloudUrl(const QString &path) const
{
    QUrl url(value(QStringLiteral("KESTRANE_CLOUD_URL")));
    if (!path.isEmpty()) {
        const qsizetype q = path.indexOf(QLatin1Char('?'));
        url.setPath(q < 0 ? path : path.left(q));
        if (q >= 0)
            url.setQuery(path.mid(q + 1));
    }
    return url;
}

void LocalStack::applyToEnvironment() const
{
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        qputenv(it.key().toUtf8().constData(), it.value().toUtf8());
}

QString LocalStack::uniqueEmail(const QString &prefix)
{
    return prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12)
        + QStringLiteral("@example.test");
}

namespace
{

LocalStack::Answer answerOf(const http::HttpResponse &r)
{
    LocalStack::Answer a;
    a.status = r.status;
    a.body = r.jsonObject().value_or(QJsonObject());
    return a;
}

http::HttpClient &client()
{
    static http::HttpClient c;
    return c;
}

} // namespace

LocalStack::Answer LocalStack::post(
    const QString &path, const QJsonObject &body, bool asOwner) const
{
    http::HttpRequest request = http::HttpRequest::postJson(cloudUrl(path), body);
    if (asOwner)
        request.setHeader(QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer owner"));
    return answerOf(awaitTask(client().send(request)));
}

LocalStack::Answer LocalStack::get(const QString &path) const
{
    return answerOf(awaitTask(client().send(http::HttpRequest::get(cloudUrl(path)))));
}

LocalStack::Answer LocalStack::signUp(const QString &email, const QString &password) const
{
    return post(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=test"),
        { { QStringLiteral("email"), email }, { QStringLiteral("password"), password },
            { QStringLiteral("returnSecureToken"), true } },
        false);
}

void LocalStack::verifyEmail(const QString &idToken) const
{
    post(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:sendOobCode?key=test"),
        { { QStringLiteral("requestType"), QStringLiteral("VERIFY_EMAIL") },
            { QStringLiteral("idToken"), idToken } },
        false);
    const Answer codes = get(QStringLiteral("/emulator/v1/projects/%1/oobCodes").arg(projectId()));
    const QJsonObject lookup
        = post(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:lookup?key=test"),
            { { QStringLiteral("idToken"), idToken } }, false)
              .body;
    const QString email = lookup.value(QStringLiteral("users"))
                              .toArray()
                              .at(0)
                              .toObject()
                              .value(QStringLiteral("email"))
                              .toString();
    for (const QJsonValue &v : codes.body.value(QStringLiteral("oobCodes")).toArray()) {
        const QJsonObject code = v.toObject();
        if (code.value(QStringLiteral("email")).toString() == email
            && code.value(QStringLiteral("requestType")).toString()
                == QStringLiteral("VERIFY_EMAIL")) {
            post(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:update?key=test"),
                { { QStringLiteral("oobCode"), code.value(QStringLiteral("oobCode")).toString() } },
                false);
        }
    }
}

QString LocalStack::verificationCode(const QString &sessionInfo) const
{
    const Answer codes
        = get(QStringLiteral("/emulator/v1/projects/%1/verificationCodes").arg(projectId()));
    for (const QJsonValue &v : codes.body.value(QStringLiteral("verificationCodes")).toArray()) {
        if (v.toObject().value(QStringLiteral("sessionInfo")).toString() == sessionInfo)
            return v.toObject().value(QStringLiteral("code")).toString();
    }
    return {};
}

void LocalStack::setClockOffset(qint64 seconds) const
{
    post(QStringLiteral("/emulator/v1/clock"),
        { { QStringLiteral("offsetSeconds"), double(seconds) } });
}

} // namespace kestrane::testutil
