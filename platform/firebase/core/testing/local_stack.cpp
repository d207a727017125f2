/*
 * Connects tests to a running local server, or starts a private one, and wraps the server's HTTP
 * endpoints in blocking calls. The addresses come from an env file read once into a map, from
 * which the URLs, the project id and the exported environment variables are taken. A private
 * server copies that map and then points the addresses to itself, so the same methods work on both
 * kinds. Requests go through post and get, which build the URL with cloudUrl and run the HTTP task
 * to its end.
 */
#include "firebase/core/testing/local_stack.h"

#include "http/http_client.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <stdexcept>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace kestrane::test_support
{

// The static is initialised by calling the lambda once, so the outcome is kept for the life of the
// process, a nullptr included. Setting the variable or writing the file after the first call has
// no effect.
const LocalStack *LocalStack::find()
{
    static const std::unique_ptr<LocalStack> stack = []() -> std::unique_ptr<LocalStack> {
        const QString path = qEnvironmentVariable("KESTRANE_LOCAL_STACK_ENV");
        if (path.isEmpty())
            return nullptr;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        auto made = std::make_unique<LocalStack>();
        LocalStack &s = *made;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            const qsizetype eq = line.indexOf('=');
            // indexOf gives -1 without a '=' and 0 when the key is empty; both are skipped. Only
            // the first '=' divides, so "A=b=c" gives the key "A" and the value "b=c". A key that
            // occurs twice keeps its last value.
            if (line.isEmpty() || line.startsWith('#') || eq <= 0)
                continue;
            s.m_values.insert(
                QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        if (s.value(QStringLiteral("KESTRANE_CLOUD_URL")).isEmpty())
            return nullptr;
        return made;
    }();
    return stack.get();
}

LocalStack::LocalStack() = default;

LocalStack::~LocalStack()
{
    // The process has to end in the destructor's body, before the members go: m_dataFolder is
    // declared last and therefore destroyed first, and the server must not be using the folder
    // when it is removed. It gets five seconds to end by itself before it is killed.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

qint64 LocalStack::processId() const
{
    return m_process ? m_process->processId() : 0;
}

// Needs the shared stack's env file even though the server is separate, because the program's path
// and the project id come from there. Each early return after the process has started destroys the
// new object, whose destructor stops the server.
std::unique_ptr<LocalStack> LocalStack::startPrivateCloud(const QStringList &arguments)
{
    const LocalStack *shared = find();
    const QString program
        = shared ? shared->value(QStringLiteral("KESTRANE_CLOUD_BIN")) : QString();
    if (program.isEmpty())
        return nullptr;
    auto stack = std::make_unique<LocalStack>();
    stack->m_dataFolder = std::make_unique<QTemporaryDir>();
    const QString portFile = stack->m_dataFolder->filePath(QStringLiteral("port"));
    stack->m_process = std::make_unique<QProcess>();
    stack->m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    stack->m_process->setStandardOutputFile(QProcess::nullDevice());
    // The cloud ends with the test program however that ends (an abort, a crash, SIGKILL): the
    // kernel sends it SIGTERM when the thread that started it is gone. A parent that died before
    // the request took effect leaves the child to end at once.
    const pid_t parent = getpid();
    // Runs in the child between fork and exec, where only simple system calls may be made. _exit
    // leaves without running the exit handlers copied from the test program.
    stack->m_process->setChildProcessModifier([parent] {
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
    });
    const QStringList serve { QStringLiteral("serve"), QStringLiteral("--data"),
        stack->m_dataFolder->filePath(QStringLiteral("data")), QStringLiteral("--port-file"),
        portFile, QStringLiteral("--project"), shared->projectId(),
        QStringLiteral("--pbkdf2-iterations"), QStringLiteral("10000") };
    stack->m_process->start(program, serve + arguments);
    if (!stack->m_process->waitForStarted(10000))
        return nullptr;
    QByteArray port;
    // The port is not known beforehand: the server writes it to the file, and a file that is
    // missing or still empty means not ready. The check for a stopped process ends the wait early
    // when the server fails at start-up.
    test_support::processEventsUntil([&] {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly))
            port = f.readAll().trimmed();
        return !port.isEmpty() || stack->m_process->state() == QProcess::NotRunning;
    });
    if (port.isEmpty())
        return nullptr;
    const QString host = QStringLiteral("127.0.0.1:") + QString::fromLatin1(port);
    // Starts from the shared values so that the project id and other settings stay the same, then
    // replaces the addresses. The Firestore address is dropped rather than replaced, so this
    // object does not hand out the shared stack's one.
    stack->m_values = shared->m_values;
    stack->m_values.remove(QStringLiteral("FIRESTORE_EMULATOR_HOST"));
    stack->m_values.insert(QStringLiteral("KESTRANE_CLOUD_URL"), QStringLiteral("http://") + host);
    for (const char *key : { "FIREBASE_AUTH_EMULATOR_HOST", "FUNCTIONS_EMULATOR_HOST",
             "FIREBASE_STORAGE_EMULATOR_HOST", "KESTRANE_PUSH_RELAY_HOST" })
        stack->m_values.insert(QLatin1String(key), host);
    return stack;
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

// The path is divided at the first '?', because setPath would encode the mark as part of the path.
// "/a/b?key=test" becomes the path "/a/b" and the query "key=test".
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

// Only sets variables: one that the map lacks keeps the value it already has in the environment.
void LocalStack::applyToEnvironment() const
{
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        qputenv(it.key().toUtf8().constData(), it.value().toUtf8());
}

// Id128 is the UUID as 32 hex digits without braces or dashes, of which the first 12 are kept; the
// prefix "ann" gives "ann-", 12 digits and "@example.test".
QString LocalStack::uniqueEmail(const QString &prefix)
{
    return prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12)
        + QStringLiteral("@example.test");
}

namespace
{

// A body that is not a JSON object becomes an empty one, so callers can look up keys without a
// check and judge by the status.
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
    return answerOf(test_support::runToEnd(client().send(request)));
}

LocalStack::Answer LocalStack::get(const QString &path, bool asOwner) const
{
    http::HttpRequest request = http::HttpRequest::get(cloudUrl(path));
    if (asOwner)
        request.setHeader(QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer owner"));
    return answerOf(test_support::runToEnd(client().send(request)));
}

LocalStack::Answer LocalStack::signUp(const QString &email, const QString &password) const
{
    return post(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=test"),
        { { QStringLiteral("email"), email }, { QStringLiteral("password"), password },
            { QStringLiteral("returnSecureToken"), true } },
        false);
}

// Plays the user's part: asks for the verification mail, reads the code from the emulator's list
// instead of a mailbox, and redeems it. The list is asked for by project, so the lookup first
// turns the token into an address to match on.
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
    // An empty user list does not fail here: at(0) is then undefined and the chain ends in an
    // empty address.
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

// Returns the first code whose session matches, or the empty text when the list has none.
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

QString LocalStack::dataFolderPath() const
{
    return m_dataFolder ? m_dataFolder->path() : QString();
}

void LocalStack::setClockOffset(qint64 seconds) const
{
    post(QStringLiteral("/emulator/v1/clock"),
        { { QStringLiteral("offsetSeconds"), double(seconds) } });
}

} // namespace kestrane::test_support
