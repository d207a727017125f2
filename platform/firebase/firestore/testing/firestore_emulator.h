#pragma once
// Test support for code that talks to the local stack (the Firestore emulator, later also
// kestrane-cloud) that the ctest fixture "local_stack" starts with scripts/local-cloud.

#include "async/testing/run_to_end.h"
#include "firebase/firestore/firestore_options.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>

namespace kestrane::test_support
{

// Reads the KEY=VALUE lines of the file named by KESTRANE_LOCAL_STACK_ENV (the fixture passes
// it to every test that needs the stack) into the environment: FIRESTORE_EMULATOR_HOST and the
// others. Without that variable an address already in the environment (a test program run by
// hand under `scripts/local-cloud --exec`) is used. False, with the reason, when no stack is
// there or it is not on 127.0.0.1 / localhost.
bool loadLocalStack(QString *error = nullptr);

// host:port of the Firestore emulator (after loadLocalStack).
QString firestoreEmulatorHost();

// A project id of its own for a test case: the emulator keeps projects apart, so test cases
// that run at the same time (ctest -j) never see each other's documents.
QString uniqueProjectId(const QString &hint);

// The bounds of the listeners' guard in tests against the emulator.
inline constexpr std::chrono::milliseconds kTestListenGuard { 3000 };

// Options for the emulator and a project; listeners retry after 10 ms and take a stream that
// keeps a target waiting for kTestListenGuard for stuck.
firebase::FirestoreOptions emulatorOptions(const QString &projectId, const QString &host = {});

// Rules that let every caller read and write everything.
QString openRules();

// The emulator's administrative endpoints (REST on the same port). The rules apply to that
// project only, in place of those the emulator was started with.
QCoro::Task<void> setProjectRules(const QString &projectId, const QString &rules);
QCoro::Task<void> clearProjectDocuments(const QString &projectId);

// The shared helpers that run the event loop (async/testing/run_to_end.h), under the names
// these tests use: processEventsUntil(done, limit), and wait(task, limit) for runToEnd.
using test_support::processEventsUntil;

template <typename T>
T wait(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    return test_support::runToEnd(std::move(task), limit);
}

} // namespace kestrane::test_support
