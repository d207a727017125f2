#pragma once
// A user's record as the cloud keeps it: the user's own document "users/<uid>", a member's
// document in a project's "users" collection and a user's document in a company's "users"
// collection all read into UserInfo. Consent is a consent to a versioned document ("privacy",
// "terms").

#include "features/users/permission.h"
#include "utils/date_time.h"
#include "utils/record.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <optional>

namespace kestrane::users
{

struct Consent {
    std::optional<QString> documentVersion; // "2019-03-01"
    utils::DateTime dateOfConsent;

    KESTRANE_RECORD(Consent)

    bool operator==(const Consent &) const = default;
};

size_t qHash(const Consent &consent, size_t seed = 0);

struct UserInfo {
    QString id;
    QString firstName;
    QString lastName;
    QString email;
    QString avatar;
    QString companyId;
    // Empty list when read; a user made in code may have none.
    std::optional<QList<Permission>> permissions;
    // Set by the reader only.
    std::optional<bool> needsToChangePassword;
    std::optional<bool> newsletter;
    std::optional<bool> crashReports;
    std::optional<bool> analytics;
    std::optional<Consent> privacy;
    std::optional<Consent> terms;
    // Replaced after reading by the session with the ID token's second-factor claim.
    bool mfaEnabled = false;

    // The user's "id" is the document id that the repositories put under "id". The permissions
    // are stored as a map from names to true. The text form lists every field but companyId.
    KESTRANE_RECORD(UserInfo)

    // Every field takes part, companyId included, so that a changed company reaches the current
    // user and the company that follows it.
    bool operator==(const UserInfo &) const = default;
};

size_t qHash(const UserInfo &user, size_t seed = 0);

} // namespace kestrane::users
