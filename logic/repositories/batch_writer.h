#pragma once
// Writes of many documents in batches of at most 500: a full batch is committed at once and the
// next one filled while it travels; finish() commits the last one and waits for every commit, so
// a caller never takes a failed batch for a written one.
//
// At most kCommitsInFlight commits travel at a time; the other full batches wait their turn.
// Every call has its own deadline from the moment it is sent, so a hundred batches sent together
// to a store that works through them one after another would see the later ones time out.

#include "firebase/firestore/document_reference.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/write_batch.h"

#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace kestrane::repositories
{

class BatchWriter
{
public:
    // onFullBatch runs with the count of each batch as it fills up.
    explicit BatchWriter(firebase::Firestore db, std::function<void(int count)> onFullBatch = {});
    BatchWriter(const BatchWriter &) = delete;
    BatchWriter &operator=(const BatchWriter &) = delete;
    ~BatchWriter();

    void merge(const firebase::DocumentReference &document, const QVariantMap &fields);
    void remove(const firebase::DocumentReference &document);

    static constexpr int kCommitsInFlight = 4;

    // Writes in the batch being filled.
    int count() const { return m_count; }
    // Commits the last batch (also an empty one) and waits for all commits; throws the first
    // failure once every commit has ended.
    QCoro::Task<void> finish();

private:
    void added();
    // Sends waiting batches while fewer than kCommitsInFlight commits travel.
    void startWaiting();

    struct Commit;
    firebase::Firestore m_db;
    std::function<void(int)> m_onFullBatch;
    firebase::WriteBatch m_batch;
    int m_count = 0;
    std::vector<std::unique_ptr<Commit>> m_commits; // in the order they were filled
    size_t m_started = 0; // the commits before it were sent
    size_t m_awaited = 0; // the commits before it were waited for
};

} // namespace kestrane::repositories
