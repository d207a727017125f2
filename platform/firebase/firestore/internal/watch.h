#pragma once
// The Listen protocol of one target, without the transport: what the stream says (WatchEvent),
// the documents it describes (WatchTarget), and what a listener of a query sees (QueryView).
//
// The stream sends changes in pieces; only at a consistent point (a target change without
// targets that carries a read time, while the target is current) do they form a state that may
// be shown. WatchTarget holds the last consistent state and the pending pieces; on a broken
// stream the pending pieces are dropped and the next stream resumes from the resume token of
// the last consistent point. Changes are worked out by comparing each consistent state with the
// previous one, so a server that sends a document again (after a reset, a resumed stream or a
// fresh one) causes no second change, and a change sent once is never lost.

#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/internal/codec.h"
#include "firebase/firestore/query.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace kestrane::firebase::detail
{

struct WatchEvent {
    enum class Type {
        TargetChange, // change: the protocol's TargetChangeType
        DocumentUpsert, // document is (now) in the targets listed
        DocumentGone, // path left the targets listed (deleted, or no longer matching)
        ExistenceFilter,
    };
    Type type = Type::TargetChange;
    int change = 0; // v1::TargetChange::TargetChangeType
    std::vector<int> targetIds;
    std::vector<int> removedTargetIds;
    std::string resumeToken;
    std::optional<Timestamp> readTime;
    int causeCode = 0;
    QString causeMessage;
    DocumentSnapshot document;
    QString path;
    int count = 0;
};

// Turns one response of the stream into events; runs on gRPC's threads (decodes documents).
void appendEvents(
    const v1::ListenResponse &response, const DatabasePath &db, std::vector<WatchEvent> &out);

struct DocumentDelta {
    std::optional<DocumentSnapshot> before; // none: it was not there
    std::optional<DocumentSnapshot> after; // none: it is gone
};

class WatchTarget
{
public:
    explicit WatchTarget(int targetId = 1)
        : m_targetId(targetId)
    {
    }

    int targetId() const { return m_targetId; }
    void setTargetId(int id) { m_targetId = id; }
    // A new stream begins; resumed says whether it was opened with resumeToken().
    void streamStarted(bool resumed);

    enum class Outcome {
        None,
        Consistent, // commit() now
        Removed, // the server removed the target: error() tells why
        Mismatch, // the existence filter disagrees: listen again without a resume token
    };
    Outcome apply(const WatchEvent &event);

    // At a consistent point: the documents that differ from the previous consistent state.
    std::vector<DocumentDelta> commit();
    bool hasConsistentState() const { return m_consistentOnce; }
    // The stream owes this target something: that it is current, or a consistent point for
    // pieces received (its first state included).
    bool waiting() const
    {
        return !m_current || !m_consistentOnce || m_pendingReset || !m_pieces.empty();
    }

    // Resets that came before the state of the one before them was current, with pieces of it
    // received (they are dropped).
    int cutShortResets() const { return m_cutShortResets; }

    const std::string &resumeToken() const { return m_committedToken; }
    void forgetResumeToken() { m_committedToken.clear(); }
    const QHash<QString, DocumentSnapshot> &documents() const { return m_docs; }
    FirestoreException error() const;

private:
    // A document as the stream described it since the last consistent point (none: gone).
    struct Piece {
        QString path;
        std::optional<DocumentSnapshot> document;
    };

    qsizetype pendingCount() const;
    bool concerns(const std::vector<int> &ids) const;
    // A later piece of the same document takes the place of the earlier one.
    void putPiece(const QString &path, std::optional<DocumentSnapshot> document);
    void clearPieces();

    int m_targetId;
    QHash<QString, DocumentSnapshot> m_docs; // at the last consistent point
    // The pieces in the order they came (a large first result comes in the query's order), and
    // where each document's piece is.
    std::vector<Piece> m_pieces;
    QHash<QString, size_t> m_pieceAt;
    bool m_pendingReset = true; // the pending pieces replace the state rather than amend it
    bool m_current = false;
    bool m_consistentOnce = false;
    int m_cutShortResets = 0;
    std::string m_latestToken;
    std::string m_committedToken;
    int m_causeCode = 0;
    QString m_causeMessage;
};

// The documents of a query in its order, kept across snapshots.
class QueryView
{
public:
    explicit QueryView(QList<Query::Order> order)
        : m_order(std::move(order))
    {
    }

    // Applies the deltas of one consistent point; the snapshot lists every change with its
    // positions, or none when nothing visible changed.
    QuerySnapshot apply(std::vector<DocumentDelta> deltas, Timestamp readTime);
    const QList<DocumentSnapshot> &documents() const { return m_sorted; }

private:
    bool less(const DocumentSnapshot &a, const DocumentSnapshot &b) const
    {
        return compareDocuments(a, b, m_order) < 0;
    }
    qsizetype find(const DocumentSnapshot &doc) const;
    qsizetype insertionPoint(const DocumentSnapshot &doc) const;

    QList<Query::Order> m_order;
    QList<DocumentSnapshot> m_sorted;
};

} // namespace kestrane::firebase::detail
