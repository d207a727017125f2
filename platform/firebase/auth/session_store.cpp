/*
 * Keeps one signed-in session as a JSON object in memory, in a file or in the platform's secret
 * store. The secret-store variant sends each keychain job to one worker thread and gets back a
 * plain JobEnd with the error, text and data. It then decides from the error whether the result
 * stands or the file store it owns takes over. A session that cannot be read or parsed is logged
 * and treated as absent, while a file that cannot be written throws. Two flags remember whether
 * the file was used and whether the user of the log has been told.
 */
#include "firebase/auth/session_store.h"

#include "firebase/core/firebase_loggers.h"
#include "http/json_object.h"
#include "logging/logger.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

#include <type_traits>

namespace kestrane::firebase
{
namespace
{

logging::Logger &sessionStoreLog()
{
    return namedLogger(kFirebaseAuthLogger);
}

// Errors that save() takes as having no usable secret store. They only spare the extra "refused"
// warning: save() goes on to the file after any error, whether listed here or not.
bool secretStoreMissing(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError || error == QKeychain::AccessDenied;
}

// Runs a keychain job to its end.
QCoro::Task<> runJob(QKeychain::Job *job)
{
    // A keychain job deletes itself when finished by default. This one is a local variable of the
    // calling coroutine, so that would destroy it twice.
    job->setAutoDelete(false);
    // Stops the library from keeping the secret in plain settings when it finds no backend; the
    // fallback is left to SecretSessionStore, which restricts the file's permissions.
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

// What one keychain job came to.
struct JobEnd {
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QByteArray data; // a read's
};

// Makes the job on the secret store's thread and runs it there.
template <typename Job, typename Prepare>
QCoro::Task<JobEnd> runOnSecretStoreThread(QString service, QString key, Prepare prepare)
{
    // The lambda captures copies because it runs on another thread. The job is constructed inside
    // it, since a QObject belongs to the thread that creates it and its signals are awaited there.
    auto running = secretStoreThread().run<JobEnd>(
        [service, key, prepare]() -> QCoro::Task<JobEnd> {
            Job job(service);
            job.setKey(key);
            prepare(job);
            QCoro::Task<> run = runJob(&job);
            co_await std::move(run);
            // The outcome is copied into plain values, so the job can be destroyed on its own
            // thread and nothing of it reaches the caller.
            JobEnd end;
            end.error = job.error();
            end.errorText = job.errorString();
            // Decided at compile time, because write and delete jobs have no binaryData() and
            // would not compile with this line.
            if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>)
                end.data = job.binaryData();
            co_return end;
        });
    JobEnd end = co_await std::move(running);
    co_return end;
}

} // namespace

async::WorkerThread &secretStoreThread()
{
    // Never destroyed: a job may still hold it while the process ends.
    static auto *thread = new async::WorkerThread(QStringLiteral("secret store"));
    return *thread;
}

// (A copy is returned explicitly: QCoro 0.8 moves from an lvalue given to co_return.)
QCoro::Task<std::optional<QJsonObject>> MemorySessionStore::load()
{
    co_return std::optional<QJsonObject>(m_session);
}

QCoro::Task<> MemorySessionStore::save(QJsonObject session)
{
    m_session = std::move(session);
    co_return;
}

QCoro::Task<> MemorySessionStore::clear()
{
    m_session.reset();
    co_return;
}

FileSessionStore::FileSessionStore(QString path)
    : m_path(std::move(path))
{
}

QCoro::Task<std::optional<QJsonObject>> FileSessionStore::load()
{
    QFile file(m_path);
    // No file is the normal state before the first sign-in, so it is not logged.
    if (!file.exists())
        co_return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        sessionStoreLog().warning(QStringLiteral("Cannot read the kept session: ") + file.errorString());
        co_return std::nullopt;
    }
    std::optional<QJsonObject> session = http::jsonObjectOf(file.readAll());
    if (!session)
        sessionStoreLog().warning(QStringLiteral("The kept session in ") + m_path
            + QStringLiteral(" is damaged; ignoring it"));
    co_return session;
}

QCoro::Task<> FileSessionStore::save(QJsonObject session)
{
    // QSaveFile does not create missing folders, and the application's data folder may not exist
    // on a first run.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Writes go to a temporary file that replaces the old one in commit(). If anything fails
    // before that, the previous session stays whole.
    QSaveFile file(m_path);
    // The permissions are set before anything is written, so the secret is never readable by
    // others.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw std::runtime_error("Cannot write the session file " + m_path.toStdString() + ": "
            + file.errorString().toStdString());
    }
    file.write(QJsonDocument(session).toJson(QJsonDocument::Compact));
    // commit() also fails when an earlier write failed, so the result of write() needs no check of
    // its own.
    if (!file.commit())
        throw std::runtime_error("Cannot write the session file " + m_path.toStdString() + ": "
            + file.errorString().toStdString());
    co_return;
}

QCoro::Task<> FileSessionStore::clear()
{
    QFile::remove(m_path);
    co_return;
}

SecretSessionStore::SecretSessionStore(QString service, QString key, QString fallbackPath)
    : m_service(std::move(service))
    , m_key(std::move(key))
    , m_file(std::move(fallbackPath))
{
}

// The API key is part of the entry's name, so apps with different keys keep separate entries in
// the secret store.
std::shared_ptr<SecretSessionStore> SecretSessionStore::forApiKey(const QString &apiKey)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return std::make_shared<SecretSessionStore>(QStringLiteral("Kestrane"),
        QStringLiteral("firebase:authUser:") + apiKey,
        folder + QStringLiteral("/auth_session.json"));
}

// Sets the flag on each call but logs once per store object, so repeated saves do not fill the
// log.
void SecretSessionStore::noteFallback(const QString &reason)
{
    m_usedFallback = true;
    if (m_warned)
        return;
    m_warned = true;
    sessionStoreLog().warning(QStringLiteral("No secret store is available (") + reason
        + QStringLiteral("); the session is kept in ") + m_file.path()
        + QStringLiteral(", readable by this user only"));
}

QCoro::Task<std::optional<QJsonObject>> SecretSessionStore::load()
{
    QCoro::Task<JobEnd> reading = runOnSecretStoreThread<QKeychain::ReadPasswordJob>(
        m_service, m_key, [](QKeychain::ReadPasswordJob &) {});
    const JobEnd job = co_await std::move(reading);
    if (job.error == QKeychain::NoError) {
        m_usedFallback = false;
        std::optional<QJsonObject> session = http::jsonObjectOf(job.data);
        if (!session)
            sessionStoreLog().warning(
                QStringLiteral("The kept session in the secret store is damaged; ignoring it"));
        co_return session;
    }
    // EntryNotFound means the store answered but holds nothing, so there is no warning. The file
    // is still read, because an earlier run without a secret store may have left the session
    // there.
    if (job.error != QKeychain::EntryNotFound)
        noteFallback(job.errorText);
    co_return co_await m_file.load();
}

QCoro::Task<> SecretSessionStore::save(QJsonObject session)
{
    const QByteArray data = QJsonDocument(session).toJson(QJsonDocument::Compact);
    // The bytes are captured by value for the other thread, and session itself stays intact for
    // the file fallback below.
    QCoro::Task<JobEnd> writing = runOnSecretStoreThread<QKeychain::WritePasswordJob>(
        m_service, m_key, [data](QKeychain::WritePasswordJob &job) { job.setBinaryData(data); });
    const JobEnd job = co_await std::move(writing);
    if (job.error == QKeychain::NoError) {
        m_usedFallback = false;
        // The file goes only after the secret store has accepted the session, so a failed write
        // cannot lose the last copy.
        co_await m_file.clear();
        co_return;
    }
    if (!secretStoreMissing(job.error))
        sessionStoreLog().warning(QStringLiteral("The secret store refused the session: ") + job.errorText);
    noteFallback(job.errorText);
    co_await m_file.save(std::move(session));
}

QCoro::Task<> SecretSessionStore::clear()
{
    QCoro::Task<JobEnd> deleting = runOnSecretStoreThread<QKeychain::DeletePasswordJob>(
        m_service, m_key, [](QKeychain::DeletePasswordJob &) {});
    co_await std::move(deleting);
    // Either place may hold a session, so the file is cleared whatever the delete job came to.
    co_await m_file.clear();
}

} // namespace kestrane::firebase
