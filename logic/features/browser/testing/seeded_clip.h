#pragma once
// A clip document of the demo project as the local stack seeded it, read as the document store's
// administrator; the stack's addresses come from its env file (the ctest fixture), else from the
// environment (scripts/local-cloud --exec). For the display cases and the benchmarks.

#include "async/testing/run_to_end.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"

#include <QVariantMap>

namespace kestrane::test_support
{

// The stack's setting `key` (FIRESTORE_EMULATOR_HOST, KESTRANE_FIREBASE_PROJECT_ID, ...).
inline QString stackSetting(const char *key)
{
    if (const LocalStack *stack = LocalStack::find())
        return stack->value(QLatin1String(key));
    return qEnvironmentVariable(key);
}

// The fields of projects/kestrane-demo-project/clips/<name>.
inline QVariantMap seededClip(const QString &name)
{
    firebase::FirestoreOptions fo = firebase::FirestoreOptions::fromSettings();
    if (const LocalStack *stack = LocalStack::find())
        fo.projectId = stack->projectId();
    else
        fo.projectId = stackSetting("KESTRANE_FIREBASE_PROJECT_ID");
    fo.emulatorHost = stackSetting("FIRESTORE_EMULATOR_HOST");
    firebase::Firestore admin(fo, firebase::fixedToken(QStringLiteral("owner")));
    return runToEnd(
        admin.document(QStringLiteral("projects/kestrane-demo-project/clips/") + name).get())
        .data();
}

} // namespace kestrane::test_support
