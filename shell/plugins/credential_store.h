#pragma once
// Where the channel "vault" finds the saved sign-in: the account ("acct") and its password
// ("spwd").
//
// KeychainCredentialStore reads them from the platform's secret store (the keychain on macOS,
// the Secret Service on Linux) as two entries of one service: the key "acct" holds the
// account's e-mail address, the key "spwd" its password. The password is never logged.

#include "async/clock.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <chrono>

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

} // namespace kestrane::shell::plugins
