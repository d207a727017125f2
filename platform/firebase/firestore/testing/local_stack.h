#pragma once
// Test support for code that talks to the local stack (the Firestore emulator, later also
// kestrane-cloud) that the ctest fixture "local_stack" starts with scripts/local-cloud.

#include "firebase/firestore/firestore_options.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kestrane::firebase::testing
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

// Options for the emulator and a project; listeners retry after 10 ms.
FirestoreOptions emulatorOptions(const QString &projectId, const QString &host = {});

// Rules that let every caller read and write everything.
QString openRules();

// The emulator's administrative endpoints (REST on the same port). The rules apply to that
// project only, in place of those the emulator was started with.
QCoro::Task<void> setProjectRules(const QString &projectId, const QString &rules);
QCoro::Task<void> clearProjectDocuments(const QString &projectId);

// Runs the event loop until done() holds or the timeout (a safety net, not a wait) passes.
bool processEventsUntil(const std::function<bool()> &done,
    std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Runs the event loop until the task ends; its result, or what it threw. Unlike
// QCoro::waitFor it also returns when the task throws. Throws std::runtime_error when the
// safety net's time passes.
template <typename T>
T wait(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = [](QCoro::Task<T> t, std::optional<T> &r, std::exception_ptr &e,
                      bool &d) -> QCoro::Task<void> {
        try {
            r.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    };
    auto running = runner(std::move(task), result, error, done);
    if (!processEventsUntil([&done] { return done; }, timeout))
        throw std::runtime_error("the task did not end in time");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void wait(
    QCoro::Task<void> task, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    wait(wrapped(std::move(task)), timeout);
}

} // namespace kestrane::firebase::testing
