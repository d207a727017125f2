#pragma once
// For tests against the shared local stack's document store: the options of a client for the
// stack's project, and the base of the tests that set documents up with the owner credential.
//
//   class MyItest : public test_support::StackDocumentsTest {
//       void SetUp() override
//       {
//           StackDocumentsTest::SetUp();
//           if (IsSkipped())
//               return;
//           runToEnd(admin->document(u"companies/c1"_qs).set(...));
//       }
//   };

#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrane::test_support
{

// A client of the stack's project on its Firestore emulator, with the options of the settings.
inline firebase::FirestoreOptions stackFirestoreOptions()
{
    const LocalStack &stack = LocalStack::get();
    firebase::FirestoreOptions options = firebase::FirestoreOptions::fromSettings();
    options.projectId = stack.projectId();
    options.emulatorHost = stack.value(QStringLiteral("FIRESTORE_EMULATOR_HOST"));
    return options;
}

// Skips without the stack or without its emulator; otherwise puts the stack's addresses in the
// environment and opens `admin`, a client with the owner credential, which the rules let do
// anything.
class StackDocumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        if (LocalStack::get().value(QStringLiteral("FIRESTORE_EMULATOR_HOST")).isEmpty())
            GTEST_SKIP() << "no Firestore emulator in the local stack";
        LocalStack::get().applyToEnvironment();
        admin.emplace(stackFirestoreOptions(), firebase::fixedToken(QStringLiteral("owner")));
    }

    std::optional<firebase::Firestore> admin;
};

} // namespace kestrane::test_support
