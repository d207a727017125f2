#pragma once
// Writes of many documents in batches of at most 500: a full batch is committed at once and the
// next one filled while it travels; finish() commits the last one and waits for every commit, so
// a caller never takes a failed batch for a written one.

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
    // onFullBatch runs with the count of each full batch as its commit starts.
    explicit BatchWriter(firebase::Firestore db, std::function<void(int count)> onFullBatch = {});
    BatchWriter(const BatchWriter &) = delete;
    BatchWriter &operator=(const BatchWriter &) = delete;
    ~BatchWriter();

    void merge(const firebase::DocumentReference &document, const QVariantMap &fields);
    void remove(const firebase::DocumentReference &document);

    // Writes in the batch being filled.
    int count() const { return m_count; }
    // Commits the last batch (also an empty one) and waits for all commits; throws the first
    // failure once every commit has ended.
    QCoro::Task<void> finish();

private:
    void added();

    struct Commit;
    firebase::Firestore m_db;
    std::function<void(int)> m_onFullBatch;
    firebase::WriteBatch m_batch;
    int m_count = 0;
    std::vector<std::unique_ptr<Commit>> m_commits;
};

} // namespace kestrane::repositories
