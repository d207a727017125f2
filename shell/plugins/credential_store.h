#pragma once
// Where the channel "vault" finds the saved sign-in: the account ("acct") and its password
// ("spwd").
//
// KeychainCredentialStore reads them from the platform's secret store (the keychain on macOS,
// the Secret Service on Linux) as two entries of one service: the key "acct" holds the
// account's e-mail address, the key "spwd" its password. The password is never logged.

#include "async/clock.h"
#include "async/worker_thread.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>

namespace kestrane::shell::plugins
{

class ICredentialStore
{
public:
    virtual ~ICredentialStore() = default;
    // The stored credentials: "acct" and, when a password is stored, "spwd". Throws
    // channels::PlatformException with the code "NO_CREDENTIALS" when no account is stored,
    // "UNAVAILABLE" when the secret store cannot be reached or does not answer in time, and
    // "KEYCHAIN_ERROR" for any other failure of the store.
    virtual QCoro::Task<QVariantMap> readCredentials() = 0;
};

// Holds nothing: every read answers "NO_CREDENTIALS".
class EmptyCredentialStore final : public ICredentialStore
{
public:
    QCoro::Task<QVariantMap> readCredentials() override;
};

class KeychainCredentialStore final : public ICredentialStore
{
public:
    struct Options {
        // The secret store's service name of the entries.
        QString service;
        // How long one read may take before the store counts as unavailable.
        std::chrono::milliseconds timeout { 10000 };
        // The clock of that time limit; nullptr: the default clock.
        async::Clock *clock = nullptr;
    };

    // The service from the setting "shell.vaultService" (default "Kestrane"), 10 s per read.
    KeychainCredentialStore();
    explicit KeychainCredentialStore(Options options);

    QCoro::Task<QVariantMap> readCredentials() override;

    static QString defaultService();

private:
    Options m_options;
};

// Reads through another store on a thread of its own, so that the secret store never holds up the
// caller's event loop (on Linux the keychain library's first read asks D-Bus, and waits, which
// secret service there is): the read starts on that thread, and its answer or failure comes back
// on the caller's thread. The inner store bounds its own reads in time. The program's store reads
// on the secret store's one thread (firebase::secretStoreThread()).
class BackgroundCredentialStore final : public ICredentialStore
{
public:
    // thread: outlives the store.
    BackgroundCredentialStore(std::shared_ptr<ICredentialStore> inner, async::WorkerThread &thread);

    QCoro::Task<QVariantMap> readCredentials() override;

private:
    std::shared_ptr<ICredentialStore> m_inner;
    async::WorkerThread &m_thread;
};

} // namespace kestrane::shell::plugins
