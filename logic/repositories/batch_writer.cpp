#include "repositories/batch_writer.h"

#include <exception>
#include <optional>

namespace kestrane::repositories
{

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
    auto commit = std::make_unique<Commit>(std::exchange(m_batch, m_db.batch()));
    commit->running.emplace(commit->batch.commit());
    m_commits.push_back(std::move(commit));
    if (m_onFullBatch)
        m_onFullBatch(m_count);
    m_count = 0;
}

QCoro::Task<void> BatchWriter::finish()
{
    auto last = std::make_unique<Commit>(std::exchange(m_batch, m_db.batch()));
    last->running.emplace(last->batch.commit());
    m_commits.push_back(std::move(last));
    m_count = 0;
    std::exception_ptr failure;
    for (auto &commit : m_commits) {
        try {
            co_await std::move(*commit->running);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    m_commits.clear();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kestrane::repositories
