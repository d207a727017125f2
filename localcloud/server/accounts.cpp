/*
 * Holds the accounts in a map keyed by localId and converts them to and from JSON. load() replaces
 * the map with the stored file, and save() writes the whole map back. Changes made through
 * create(), remove(), clear() or a returned pointer stay in memory until save() is called. Because
 * std::map never moves its nodes, such a pointer stays valid until its own account is erased or
 * the map is cleared.
 */
#include "accounts.h"

#include <QJsonArray>

namespace kestrane::cloud
{
namespace
{
const QString kAccountsFile = QStringLiteral("auth/accounts.json");
}

// The times are written as decimal text, and fromJson reads them only as text: a JSON number in
// their place would come back as 0. Both sides must change together.
QJsonObject Account::toJson() const
{
    QJsonArray factors;
    for (const MfaEnrollment &m : mfa) {
        factors.append(QJsonObject { { QStringLiteral("mfaEnrollmentId"), m.mfaEnrollmentId },
            { QStringLiteral("phoneNumber"), m.phoneNumber },
            { QStringLiteral("displayName"), m.displayName },
            { QStringLiteral("enrolledAt"), m.enrolledAt.toUTC().toString(Qt::ISODateWithMs) } });
    }
    QJsonObject o { { QStringLiteral("localId"), localId }, { QStringLiteral("email"), email },
        { QStringLiteral("displayName"), displayName },
        { QStringLiteral("emailVerified"), emailVerified },
        { QStringLiteral("disabled"), disabled },
        { QStringLiteral("createdAt"), QString::number(createdAtMs) },
        { QStringLiteral("lastLoginAt"), QString::number(lastLoginAtMs) },
        { QStringLiteral("passwordUpdatedAt"), QString::number(passwordUpdatedAtMs) },
        { QStringLiteral("validSince"), QString::number(validSince) },
        { QStringLiteral("customClaims"), customClaims }, { QStringLiteral("mfa"), factors },
        { QStringLiteral("failedAttempts"), failedAttempts },
        { QStringLiteral("lockedUntil"), QString::number(lockedUntil) } };
    // The key is left out for an account without a password, since fromJson takes a present key as
    // the promise of a readable hash.
    if (password)
        o.insert(QStringLiteral("password"), password->toJson());
    return o;
}

// Gives nothing when the id is missing or a stored password cannot be read. Other absent fields
// fall back to empty, false or 0, so a file without them still loads.
std::optional<Account> Account::fromJson(const QJsonObject &o)
{
    Account a;
    a.localId = o.value(QStringLiteral("localId")).toString();
    if (a.localId.isEmpty())
        return std::nullopt;
    a.email = o.value(QStringLiteral("email")).toString();
    a.displayName = o.value(QStringLiteral("displayName")).toString();
    a.emailVerified = o.value(QStringLiteral("emailVerified")).toBool();
    a.disabled = o.value(QStringLiteral("disabled")).toBool();
    if (o.contains(QStringLiteral("password"))) {
        a.password = PasswordHash::fromJson(o.value(QStringLiteral("password")).toObject());
        // An unreadable hash rejects the account; otherwise it would pass for one that has no
        // password.
        if (!a.password)
            return std::nullopt;
    }
    a.createdAtMs = o.value(QStringLiteral("createdAt")).toString().toLongLong();
    a.lastLoginAtMs = o.value(QStringLiteral("lastLoginAt")).toString().toLongLong();
    a.passwordUpdatedAtMs = o.value(QStringLiteral("passwordUpdatedAt")).toString().toLongLong();
    a.validSince = o.value(QStringLiteral("validSince")).toString().toLongLong();
    a.customClaims = o.value(QStringLiteral("customClaims")).toObject();
    a.failedAttempts = o.value(QStringLiteral("failedAttempts")).toInt();
    a.lockedUntil = o.value(QStringLiteral("lockedUntil")).toString().toLongLong();
    for (const QJsonValue &v : o.value(QStringLiteral("mfa")).toArray()) {
        const QJsonObject m = v.toObject();
        a.mfa.push_back(MfaEnrollment { m.value(QStringLiteral("mfaEnrollmentId")).toString(),
            m.value(QStringLiteral("phoneNumber")).toString(),
            m.value(QStringLiteral("displayName")).toString(),
            QDateTime::fromString(
                m.value(QStringLiteral("enrolledAt")).toString(), Qt::ISODateWithMs) });
    }
    return a;
}

// Keeps the length, each "+" and the last four characters: "+12345678901" becomes "+*******8901".
// The index arithmetic is signed, so for a text of up to four characters the bound is zero or less
// and the text comes back unmasked.
QString maskPhoneNumber(const QString &phoneNumber)
{
    QString masked;
    const qsizetype keep = 4;
    for (qsizetype i = 0; i < phoneNumber.size(); ++i) {
        const QChar c = phoneNumber[i];
        if (c == QLatin1Char('+') || i >= phoneNumber.size() - keep)
            masked.append(c);
        else
            masked.append(QLatin1Char('*'));
    }
    return masked;
}

AccountStore::AccountStore(const DataFolder &folder, const ServerClock &clock)
    : m_folder(folder)
    , m_clock(clock)
{
}

void AccountStore::load()
{
    m_accounts.clear();
    const std::optional<QJsonObject> stored = m_folder.readJson(kAccountsFile);
    // With nothing stored the store simply starts empty.
    if (!stored)
        return;
    for (const QJsonValue &v : stored->value(QStringLiteral("accounts")).toArray()) {
        std::optional<Account> account = Account::fromJson(v.toObject());
        if (!account)
            throw std::runtime_error(
                "An account in " + m_folder.path(kAccountsFile).toStdString() + " is damaged");
        // The map's key is built before the account is moved from, so reading localId here is
        // sound. If an id occurs twice, the first account stays.
        m_accounts.emplace(account->localId, std::move(*account));
    }
}

void AccountStore::save() const
{
    QJsonArray accounts;
    for (const auto &[id, account] : m_accounts)
        accounts.append(account.toJson());
    m_folder.writeJson(kAccountsFile, QJsonObject { { QStringLiteral("accounts"), accounts } }, true);
}

Account *AccountStore::byId(const QString &localId)
{
    auto it = m_accounts.find(localId);
    return it == m_accounts.end() ? nullptr : &it->second;
}

// Walks through all accounts, ignoring case. Accounts without an address are passed over, so an
// empty search text finds none of them.
Account *AccountStore::byEmail(const QString &email)
{
    for (auto &[id, account] : m_accounts) {
        if (!account.email.isEmpty() && account.email.compare(email, Qt::CaseInsensitive) == 0)
            return &account;
    }
    return nullptr;
}

// Does not look for another account with the same address; a caller that wants addresses to be
// unique asks byEmail first.
Account &AccountStore::create(
    const QString &email, std::optional<PasswordHash> password, const QString &localId)
{
    QString id = localId;
    // A given id that is already taken is replaced by a random one, so an existing account is
    // never overwritten. The caller must therefore read the id from the result.
    while (id.isEmpty() || m_accounts.count(id))
        id = randomId(28);
    Account account;
    account.localId = id;
    account.email = email.toLower();
    account.password = std::move(password);
    account.createdAtMs = m_clock.nowMilliseconds();
    account.passwordUpdatedAtMs = account.createdAtMs;
    auto [it, inserted] = m_accounts.insert_or_assign(id, std::move(account));
    return it->second;
}

// An unknown id changes nothing. Pointers to the removed account become invalid.
void AccountStore::remove(const QString &localId)
{
    m_accounts.erase(localId);
}

void AccountStore::clear()
{
    m_accounts.clear();
}

} // namespace kestrane::cloud
