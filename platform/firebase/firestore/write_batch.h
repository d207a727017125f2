#pragma once
// Writes of several documents committed at once: all of them take effect or none.

#include "firebase/firestore/document_reference.h"

#include <memory>

namespace kestrane::firebase
{

class WriteBatch
{
public:
    static constexpr int kMaxWrites = 500;

    WriteBatch() = default;
    ~WriteBatch();
    WriteBatch(WriteBatch &&) noexcept;
    WriteBatch &operator=(WriteBatch &&) noexcept;
    WriteBatch(const WriteBatch &) = delete;
    WriteBatch &operator=(const WriteBatch &) = delete;

    // As DocumentReference::set / update / remove. A value the store cannot hold throws
    // FirestoreException (invalid-argument) here, and the batch stays as it was.
    WriteBatch &set(const DocumentReference &document, const QVariantMap &data,
        SetOption option = SetOption::Overwrite);
    WriteBatch &update(const DocumentReference &document, const QVariantMap &fields);
    WriteBatch &update(const DocumentReference &document, const FieldUpdates &fields);
    WriteBatch &remove(const DocumentReference &document);

    int size() const;

    // Sends the writes in one commit and completes when the store has applied them; a batch
    // of more than kMaxWrites writes is refused (invalid-argument) without sending anything.
    // Throws the store's error otherwise; a failed commit has written nothing. A batch commits
    // once (failed-precondition on a second commit). An empty batch commits fine.
    QCoro::Task<void> commit();

private:
    friend class Firestore;
    struct Data;
    explicit WriteBatch(std::shared_ptr<detail::FirestoreClient> client);
    std::shared_ptr<detail::FirestoreClient> m_client;
    std::unique_ptr<Data> d;
};

} // namespace kestrane::firebase
