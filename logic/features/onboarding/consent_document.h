#pragma once
// What the consent page stores in the user's document "users/<uid>": the two consents with the
// versions of the documents agreed to, and the three choices.

#include "utils/date_time.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stdexcept>

namespace kestrane::onboarding
{

inline constexpr const char *kPrivacyDocumentVersion = "2019-03-01";
inline constexpr const char *kTermsDocumentVersion = "2019-08-14";

struct ConsentChoices {
    std::optional<bool> crashReports;
    std::optional<bool> analytics;
    std::optional<bool> newsletter;
};

// {"privacy": {"dateOfConsent", "documentVersion"}, "terms": {…}, "newsletter", "crashReports",
// "analytics"}; an unset choice is stored as null. The two consent times are taken one after the
// other from nowUtc.
QVariantMap consentFields(
    const ConsentChoices &choices, const std::function<utils::DateTime()> &nowUtc);

// The path of a user's document; throws std::invalid_argument for an id that is empty or would
// name another document ("/", "." or "..").
QString userDocumentPath(const QString &uid);

// Merges fields into the document "users/<uid>" (a set with merging: the document's other fields
// stay, a missing document is made). The database repository implements it.
class IUserDocumentWriter
{
public:
    virtual ~IUserDocumentWriter() = default;
    // Completes when written; a failed write throws.
    virtual QCoro::Task<void> mergeUserDocument(const QString &uid, const QVariantMap &fields) = 0;
};

// The signed-in user as the consent page sees it.
class ISignedInUser
{
public:
    virtual ~ISignedInUser() = default;
    // Whether the user's record holds both consents, and its three choices.
    virtual bool hasBothConsents() const = 0;
    virtual ConsentChoices storedChoices() const = 0;
    // The user id of the authentication client; empty while nobody is signed in.
    virtual QString signedInUid() const = 0;
};

} // namespace kestrane::onboarding
