/*
 * Queues document writes in batches and commits them in the background while the caller goes on
 * adding. The queue m_commits is cut by two indexes, with m_awaited <= m_started <= size: added()
 * appends a full batch, startWaiting() moves m_started, and finish() moves m_awaited. Waiting
 * batches are sent only from added() and finish(), so the last writes go out only through
 * finish().
 */
#include "repositories/batch_writer.h"

#include <exception>
#include <optional>

namespace kestrane::repositories
{

// Held by pointer, so that the batch keeps its address while its commit runs and the vector grows.
struct BatchWriter::Commit {
    explicit Commit(firebase::WriteBatch b)
        : batch(std::move(b))
    {
    }
    firebase::WriteBatch batch;
    std::optional<QCoro::Task<void>> running;
};

BatchWriter::BatchWriter(firebase::Firestore db, std::function<void(int)> onFullBatch)
    : m_db(std::move(db))
    , m_onFullBatch(std::move(onFullBatch))
    , m_batch(m_db.batch())
{
}

BatchWriter::~BatchWriter() = default;

void BatchWriter::merge(const firebase::DocumentReference &document, const QVariantMap &fields)
{
    m_batch.set(document, fields, firebase::SetOption::Merge);
    added();
}

void BatchWriter::remove(const firebase::DocumentReference &document)
{
    m_batch.remove(document);
    added();
}

void BatchWriter::added()
{
    ++m_count;
    if (m_count < firebase::WriteBatch::kMaxWrites)
        return;
    m_commits.push_back(std::make_unique<Commit>(std::exchange(m_batch, m_db.batch())));
    startWaiting();
    if (m_onFullBatch)
        m_onFullBatch(m_count);
    m_count = 0;
}

void BatchWriter::startWaiting()
{
    int travelling = 0;
    // A commit that has ended frees its place before it is awaited: with four sent and one ready,
    // one more goes out.
    for (size_t i = m_awaited; i < m_started; ++i)
        if (!m_commits[i]->running->isReady())
            ++travelling;
    for (; m_started < m_commits.size() && travelling < kCommitsInFlight; ++m_started, ++travelling)
        m_commits[m_started]->running.emplace(m_commits[m_started]->batch.commit());
}

QCoro::Task<void> BatchWriter::finish()
{
    m_commits.push_back(std::make_unique<Commit>(std::exchange(m_batch, m_db.batch())));
    m_count = 0;
    std::exception_ptr failure;
    // Oldest first; each one that ends makes room for the next waiting batch.
    for (; m_awaited < m_commits.size(); ++m_awaited) {
        // With nothing travelling this sends at least one, so the task dereferenced below exists.
        startWaiting();
        try {
            co_await std::move(*m_commits[m_awaited]->running);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    m_commits.clear();
    m_started = 0;
    m_awaited = 0;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kestrane::repositories
