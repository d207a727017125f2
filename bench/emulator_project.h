#pragma once
// For benchmarks against the local stack's Firestore emulator: a fixture with a project of the
// program's own (its rules let every caller do anything) and a client of it, made on first use
// and emptied by main() when the benchmarks have run.
//
//   struct Seeded : bench::EmulatorProject { ... };
//   std::optional<Seeded> g_seeded;
//   Seeded *s = bench::emulatorFixture(state, g_seeded, u"bench"_qs, [](Seeded &s) { ... });
//   ...
//   return bench::run<QCoreApplication>(argc, argv, [] { bench::dropEmulatorFixture(g_seeded); });

#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/firestore_emulator.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <optional>

namespace kestrane::bench
{

// The base of a benchmark's fixture on the emulator.
struct EmulatorProject {
    QString projectId;
    std::optional<firebase::Firestore> db;
};

// The fixture in `made`, made on the first call: a project named after hint with its client,
// then seed(fixture) for what the benchmarks read. Without the local stack nullptr, and the
// benchmark is skipped with the reason.
template <typename Fixture, typename Seed>
Fixture *emulatorFixture(
    benchmark::State &state, std::optional<Fixture> &made, const QString &hint, Seed seed)
{
    static QString error;
    if (!made && error.isEmpty() && test_support::loadLocalStack(&error)) {
        Fixture &fixture = made.emplace();
        fixture.projectId = test_support::uniqueProjectId(hint);
        test_support::wait(
            test_support::setProjectRules(fixture.projectId, test_support::openRules()));
        fixture.db.emplace(test_support::emulatorOptions(fixture.projectId));
        seed(fixture);
    }
    if (!made)
        state.SkipWithError(error.toUtf8().constData());
    return made ? &*made : nullptr;
}

// For main()'s clean-up, before the application object goes: the documents of the fixture's
// project, and the fixture with them.
template <typename Fixture> void dropEmulatorFixture(std::optional<Fixture> &made)
{
    if (!made)
        return;
    test_support::wait(test_support::clearProjectDocuments(made->projectId));
    made.reset();
}

} // namespace kestrane::bench
