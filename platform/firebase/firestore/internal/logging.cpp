/*
 * Defines the document store client's logging category, where messages below info level are off by
 * default.
 */
#include "firebase/firestore/internal/logging.h"

#include "firebase/core/firebase_loggers.h"

namespace kestrane::firebase::detail
{
Q_LOGGING_CATEGORY(lcFirestore, kFirestoreCategory, QtInfoMsg)
}
