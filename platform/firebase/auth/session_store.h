#pragma once
// Where the signed-in session (its refresh token and the user's profile) survives a restart.
//
// SecretSessionStore keeps it in the platform's secret store (the keychain; on Linux the Secret
// Service) and, where the machine has none, in a file that only the user may read (0600). The
// session is never logged.

#include "async/worker_thread.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace kestrane::firebase
{

// The one thread on which the program uses the platform's secret store. Its first use asks D-Bus
// which secret service there is and waits for the answer, which would hold the caller's event
// loop (at start-up, the first frame) for as long; and the keychain library keeps one queue of
// jobs, on the thread that first used it, so every job of the process goes through this thread.
async::WorkerThread &secretStoreThread();

class SessionStore
{
public:
    virtual ~SessionStore() = default;
    // The kept session, or nullopt when none is kept.
    virtual QCoro::Task<std::optional<QJsonObject>> load() = 0;
    virtual QCoro::Task<> save(QJsonObject session) = 0;
    virtual QCoro::Task<> clear() = 0;
};

// Keeps nothing beyond the process (tests, and the choice not to persist).
class MemorySessionStore final : public SessionStore
{
public:
    QCoro::Task<std::optional<QJsonObject>> load() override;
    QCoro::Task<> save(QJsonObject session) override;
    QCoro::Task<> clear() override;

private:
    std::optional<QJsonObject> m_session;
};

// A JSON file of mode 0600, replaced whole on every save. A damaged file counts as no session.
class FileSessionStore final : public SessionStore
{
public:
    explicit FileSessionStore(QString path);
    const QString &path() const { return m_path; }

    QCoro::Task<std::optional<QJsonObject>> load() override;
    QCoro::Task<> save(QJsonObject session) override;
    QCoro::Task<> clear() override;

private:
    QString m_path;
};

// The secret store under (service, key), with the file as the fallback where no secret store
// answers. When the secret store works, the fallback file is removed so no second copy stays.
class SecretSessionStore final : public SessionStore
{
public:
    SecretSessionStore(QString service, QString key, QString fallbackPath);

    QCoro::Task<std::optional<QJsonObject>> load() override;
    QCoro::Task<> save(QJsonObject session) override;
    QCoro::Task<> clear() override;

    // Whether the last operation found no secret store and used the file.
    bool usedFallback() const { return m_usedFallback; }

    // The default store of a cloud app: service "Kestrane", key "firebase:authUser:<apiKey>",
    // fallback "<application-support folder>/auth_session.json".
    static std::shared_ptr<SecretSessionStore> forApiKey(const QString &apiKey);

private:
    QString m_service;
    QString m_key;
    FileSessionStore m_file;
    bool m_usedFallback = false;
    bool m_warned = false;
    void noteFallback(const QString &reason);
};

} // namespace kestrane::firebase
