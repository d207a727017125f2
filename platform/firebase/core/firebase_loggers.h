#pragma once
// The named loggers of the cloud clients, in one place: the name is the second field of every
// record a logger writes. The document store client writes through the Qt logging category
// kFirestoreCategory, which the Qt message bridge hands to the logger of that name.

#include "logging/logger.h"

#include <QString>

namespace kestrane::firebase
{

inline constexpr const char *kAnalyticsLogger = "Analytics";
inline constexpr const char *kCrashlyticsLogger = "Crashlytics";
inline constexpr const char *kFirebaseAuthLogger = "FirebaseAuth";
inline constexpr const char *kFirebaseMessagingLogger = "FirebaseMessaging";
inline constexpr const char *kFirestoreCategory = "kestrane.firestore";

// The logger of that name.
inline logging::Logger &namedLogger(const char *name)
{
    return logging::Logger::get(QString::fromLatin1(name));
}

} // namespace kestrane::firebase
