#include "firebase/firestore/internal/logging.h"

namespace kestrane::firebase::detail
{
Q_LOGGING_CATEGORY(lcFirestore, "kestrane.firestore", QtInfoMsg)
}
