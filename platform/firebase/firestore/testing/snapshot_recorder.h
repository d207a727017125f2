#pragma once
// Records what a listener delivers, for tests of listeners:
//
//   test_support::SnapshotRecorder<QuerySnapshot> r;
//   auto reg = query.addSnapshotListener(r.next(), r.failed());
//   ASSERT_TRUE(r.waitFor(1));

#include "async/testing/run_to_end.h"
#include "firebase/firestore/listener_registration.h"

#include <functional>
#include <optional>
#include <vector>

namespace kestrane::test_support
{

template <typename Snapshot> struct SnapshotRecorder {
    std::vector<Snapshot> snapshots;
    std::optional<firebase::FirestoreException> error;

    std::function<void(const Snapshot &)> next()
    {
        return [this](const Snapshot &s) { snapshots.push_back(s); };
    }
    firebase::ErrorListener failed()
    {
        return [this](const firebase::FirestoreException &e) { error = e; };
    }
    // Runs the event loop until n snapshots came (true) or an error or the time limit (false).
    bool waitFor(size_t n)
    {
        return test_support::processEventsUntil([&] { return snapshots.size() >= n || error; })
            && snapshots.size() >= n;
    }
    const Snapshot &last() const { return snapshots.back(); }
};

} // namespace kestrane::test_support
