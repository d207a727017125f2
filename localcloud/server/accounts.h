#pragma once
// The e-mail-and-password accounts of the identity service, kept in "auth/accounts.json".

#include "crypto.h"
#include "data_folder.h"
#include "server_clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace kestrane::cloud
{

struct MfaEnrollment {
    QString mfaEnrollmentId;
    QString phoneNumber;
    QString displayName;
    QDateTime enrolledAt;
};

struct Account {
    QString localId;
    QString email;
    QString displayName;
    bool emailVerified = false;
    bool disabled = false;
    std::optional<PasswordHash> password;
    qint64 createdAtMs = 0;
    qint64 lastLoginAtMs = 0;
    qint64 passwordUpdatedAtMs = 0;
    // Tokens issued before this second are no longer honoured (password change).
    qint64 validSince = 0;
    // Claims added to every ID token of the account.
    QJsonObject customClaims;
    std::vector<MfaEnrollment> mfa;
    // Consecutive wrong passwords, and until when sign-in is refused because of them.
    int failedAttempts = 0;
    qint64 lockedUntil = 0;

    QJsonObject toJson() const;
    static std::optional<Account> fromJson(const QJsonObject &object);
};

// The number as the service shows it to a client that has not proved it owns it:
// "+*******1234".
QString maskPhoneNumber(const QString &phoneNumber);

class AccountStore
{
public:
    AccountStore(const DataFolder &folder, const ServerClock &clock);

    // Reads the stored accounts; a damaged file throws (nothing is overwritten).
    void load();
    // Writes all accounts; throws when the write fails.
    void save() const;

    Account *byId(const QString &localId);
    Account *byEmail(const QString &email);
    // A new account with a random id unless one is given; the caller saves.
    Account &create(const QString &email, std::optional<PasswordHash> password,
        const QString &localId = QString());
    void remove(const QString &localId);
    void clear();
    const std::map<QString, Account> &all() const { return m_accounts; }

private:
    const DataFolder &m_folder;
    const ServerClock &m_clock;
    std::map<QString, Account> m_accounts;
};

} // namespace kestrane::cloud
