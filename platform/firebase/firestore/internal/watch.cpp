/*
 * Turns the responses of a Listen stream into query snapshots in stages. appendEvents flattens a
 * response into at most one WatchEvent; WatchTarget::apply collects events as pending pieces
 * beside the last committed documents and reports when they form a whole; commit merges them and
 * returns before/after deltas; QueryView::apply turns those into a sorted list with indexed
 * changes. The caller announces each new stream with streamStarted and calls commit only after
 * apply has returned Consistent, as commit does not check this itself.
 */
#include "firebase/firestore/internal/watch.h"

#include <algorithm>

namespace kestrane::firebase::detail
{

namespace
{

std::vector<int> ids(const google::protobuf::RepeatedField<int32_t> &r)
{
    return std::vector<int>(r.begin(), r.end());
}

QString pathOf(const std::string &name, const DatabasePath &db)
{
    // Without a relative path the full resource name stands in, so the event still names its
    // document.
    if (auto p = db.relativePath(name))
        return *p;
    return QString::fromStdString(name);
}

// A document deleted, or one that no longer matches: either message names it and the targets it
// left.
template <typename Gone> void readGone(const Gone &gone, const DatabasePath &db, WatchEvent &e)
{
    e.type = WatchEvent::Type::DocumentGone;
    e.path = pathOf(gone.document(), db);
    e.removedTargetIds = ids(gone.removed_target_ids());
}

} // namespace

// Appends nothing for a response kind not handled here. Fields that a kind does not use keep their
// defaults.
void appendEvents(
    const v1::ListenResponse &response, const DatabasePath &db, std::vector<WatchEvent> &out)
{
    WatchEvent e;
    switch (response.response_type_case()) {
    case v1::ListenResponse::kTargetChange: {
        const auto &tc = response.target_change();
        e.type = WatchEvent::Type::TargetChange;
        e.change = tc.target_change_type();
        e.targetIds = ids(tc.target_ids());
        e.resumeToken = tc.resume_token();
        // Left empty when absent: WatchTarget::apply needs a read time to recognise a consistent
        // point.
        if (tc.has_read_time())
            e.readTime = decodeTimestamp(tc.read_time());
        if (tc.has_cause()) {
            e.causeCode = tc.cause().code();
            e.causeMessage = QString::fromStdString(tc.cause().message());
        }
        break;
    }
    case v1::ListenResponse::kDocumentChange: {
        const auto &dc = response.document_change();
        e.type = WatchEvent::Type::DocumentUpsert;
        e.document = decodeDocument(dc.document(), db);
        // Pieces are keyed by path, so this one must be spelled as readGone spells it, or a
        // removal would miss its document.
        e.path = e.document.path();
        e.targetIds = ids(dc.target_ids());
        e.removedTargetIds = ids(dc.removed_target_ids());
        break;
    }
    case v1::ListenResponse::kDocumentDelete:
        readGone(response.document_delete(), db, e);
        break;
    case v1::ListenResponse::kDocumentRemove:
        readGone(response.document_remove(), db, e);
        break;
    case v1::ListenResponse::kFilter: {
        e.type = WatchEvent::Type::ExistenceFilter;
        e.targetIds = { response.filter().target_id() };
        e.count = response.filter().count();
        break;
    }
    default:
        return;
    }
    out.push_back(std::move(e));
}

void WatchTarget::putPiece(const QString &path, std::optional<DocumentSnapshot> document)
{
    const auto at = m_pieceAt.constFind(path);
    if (at != m_pieceAt.constEnd()) {
        // Of two versions among the pieces the later one stands, whichever came last.
        auto &held = m_pieces[*at].document;
        // A removal carries no time here, so it replaces any piece and is replaced by any. With
        // time 5 held, an upsert at 4 is dropped, while one at 5 or 6 is taken. The piece keeps
        // its place in the order either way.
        if (!document || !held || !(document->updateTime() < held->updateTime()))
            held = std::move(document);
        return;
    }
    // The size before the push is the index the new piece gets.
    m_pieceAt.insert(path, m_pieces.size());
    m_pieces.push_back({ path, std::move(document) });
}

// Both go together, or m_pieceAt would point at slots that no longer exist.
void WatchTarget::clearPieces()
{
    m_pieces.clear();
    m_pieceAt.clear();
}

void WatchTarget::streamStarted(bool resumed)
{
    clearPieces();
    m_pendingReset = !resumed;
    m_current = false;
    // A token received since the last commit belongs to the pieces just dropped, so it is dropped
    // too. m_docs stays, for commit to compare the new stream's state with.
    m_latestToken = resumed ? m_committedToken : std::string();
}

bool WatchTarget::concerns(const std::vector<int> &list) const
{
    return std::find(list.begin(), list.end(), m_targetId) != list.end();
}

// The number of documents a commit would leave now. With 3 held and pieces for one new, one
// changed and one held but gone, it is 3 + 1 + 0 - 1 = 3; after a reset the count starts at 0 and
// the same pieces give 2.
qsizetype WatchTarget::pendingCount() const
{
    qsizetype n = m_pendingReset ? 0 : m_docs.size();
    for (const Piece &piece : m_pieces) {
        const bool before = !m_pendingReset && m_docs.contains(piece.path);
        const bool after = piece.document.has_value();
        n += (after ? 1 : 0) - (before ? 1 : 0);
    }
    return n;
}

// Leaves m_docs alone: whatever arrives, the committed documents change only in commit.
WatchTarget::Outcome WatchTarget::apply(const WatchEvent &e)
{
    using TC = v1::TargetChange;
    switch (e.type) {
    case WatchEvent::Type::TargetChange: {
        // An empty target list addresses every target on the stream.
        const bool global = e.targetIds.empty();
        if (!global && !concerns(e.targetIds))
            return Outcome::None;
        switch (e.change) {
        case TC::NO_CHANGE:
            break;
        case TC::ADD:
            break;
        case TC::REMOVE:
            m_causeCode = e.causeCode;
            m_causeMessage = e.causeMessage;
            return Outcome::Removed;
        case TC::CURRENT:
            m_current = true;
            break;
        case TC::RESET:
            // A reset before the state of the one before it was current: a server that starts
            // over drops those pieces for good, but the emulator, which answers concurrent
            // commits each with a reset and the whole result, interleaved, may then call
            // current the earlier answer's state while the later one's pieces are still to come.
            if (m_pendingReset && !m_current && !m_pieces.empty())
                ++m_cutShortResets;
            clearPieces();
            m_pendingReset = true;
            m_current = false;
            break;
        default:
            break;
        }
        // An empty token must not wipe the one held. This comes before the Consistent return so
        // that commit also stores a token sent with the consistent point itself.
        if (!e.resumeToken.empty())
            m_latestToken = e.resumeToken;
        if (global && e.change == TC::NO_CHANGE && e.readTime && m_current)
            return Outcome::Consistent;
        return Outcome::None;
    }
    case WatchEvent::Type::DocumentUpsert:
        // A changed document may list this target as one it left, which counts as gone. Named in
        // neither list, it is another target's business.
        if (concerns(e.targetIds))
            putPiece(e.path, e.document);
        else if (concerns(e.removedTargetIds))
            putPiece(e.path, std::nullopt);
        return Outcome::None;
    case WatchEvent::Type::DocumentGone:
        // A removal that lists no targets is taken as meant for this one; for a document not held,
        // the piece yields no delta.
        if (concerns(e.removedTargetIds) || e.removedTargetIds.empty())
            putPiece(e.path, std::nullopt);
        return Outcome::None;
    case WatchEvent::Type::ExistenceFilter:
        // The pending pieces are counted in, since the server sent them before this filter.
        if (concerns(e.targetIds) && pendingCount() != e.count)
            return Outcome::Mismatch;
        return Outcome::None;
    }
    return Outcome::None;
}

std::vector<DocumentDelta> WatchTarget::commit()
{
    std::vector<DocumentDelta> deltas;
    if (m_pendingReset && m_docs.isEmpty()) {
        // The first state (or one after an empty state): every document is new, in the order
        // the stream sent them.
        m_docs.reserve(qsizetype(m_pieces.size()));
        deltas.reserve(m_pieces.size());
        for (Piece &piece : m_pieces) {
            if (!piece.document)
                continue;
            // The hash copies the document first, because the delta then moves it out of the
            // piece.
            m_docs.insert(piece.path, *piece.document);
            deltas.push_back({ std::nullopt, std::move(piece.document) });
        }
    } else if (m_pendingReset) {
        QHash<QString, DocumentSnapshot> next;
        next.reserve(qsizetype(m_pieces.size()));
        for (const Piece &piece : m_pieces) {
            if (!piece.document)
                continue;
            // A version older than the one held is outdated (a server that answers out of
            // order): a document never goes back.
            const auto held = m_docs.constFind(piece.path);
            const bool outdated
                = held != m_docs.constEnd() && held->updateTime() > piece.document->updateTime();
            next.insert(piece.path, outdated ? *held : *piece.document);
        }
        for (auto it = m_docs.begin(); it != m_docs.end(); ++it) {
            const auto found = next.constFind(it.key());
            if (found == next.constEnd())
                deltas.push_back({ it.value(), std::nullopt });
            else if (!found->sameVersion(it.value()))
                deltas.push_back({ it.value(), *found });
        }
        // New documents are found in a second pass over the pieces, which keeps the stream's
        // order. m_docs must still be the old state here, so it is replaced only afterwards.
        for (const Piece &piece : m_pieces) {
            if (piece.document && !m_docs.contains(piece.path))
                deltas.push_back({ std::nullopt, *piece.document });
        }
        m_docs = std::move(next);
    } else {
        for (const Piece &piece : m_pieces) {
            const auto old = m_docs.constFind(piece.path);
            const bool had = old != m_docs.constEnd();
            if (piece.document) {
                if (had && old->updateTime() > piece.document->updateTime())
                    continue; // outdated, as above
                if (!had) {
                    deltas.push_back({ std::nullopt, *piece.document });
                } else if (!old->sameVersion(*piece.document)) {
                    deltas.push_back({ *old, *piece.document });
                } else {
                    continue;
                }
                // The delta is built before this insert, which may invalidate the iterator it
                // reads from.
                m_docs.insert(piece.path, *piece.document);
            } else if (had) {
                deltas.push_back({ *old, std::nullopt });
                m_docs.remove(piece.path);
            }
        }
    }
    clearPieces();
    m_pendingReset = false;
    // The token advances together with the documents it describes. Stored any earlier, it would
    // make a resumed stream skip pieces lost in a break.
    m_committedToken = m_latestToken;
    m_consistentOnce = true;
    return deltas;
}

FirestoreException WatchTarget::error() const
{
    const int c = m_causeCode;
    // Zero (no cause given), negative numbers and those past Unauthenticated become Internal.
    const auto code = (c > 0 && c <= static_cast<int>(FirestoreException::Code::Unauthenticated))
        ? static_cast<FirestoreException::Code>(c)
        : FirestoreException::Code::Internal;
    return FirestoreException(code,
        m_causeMessage.isEmpty() ? QStringLiteral("The server ended the listener")
                                 : m_causeMessage);
}

qsizetype QueryView::insertionPoint(const DocumentSnapshot &doc) const
{
    // Needs m_sorted ordered by less(); gives the list's size when every document sorts before
    // doc.
    const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), doc,
        [this](const DocumentSnapshot &a, const DocumentSnapshot &b) { return less(a, b); });
    return it - m_sorted.begin();
}

// Expects the version that is in the list, since its field values decide where to look. Given a
// newer version that sorts elsewhere, it falls back to the linear search. Returns -1 when the path
// is absent.
qsizetype QueryView::find(const DocumentSnapshot &doc) const
{
    const qsizetype i = insertionPoint(doc);
    if (i < m_sorted.size() && m_sorted.at(i).path() == doc.path())
        return i;
    // Not where its order puts it (cannot happen while the list stays sorted): search.
    for (qsizetype j = 0; j < m_sorted.size(); ++j) {
        if (m_sorted.at(j).path() == doc.path())
            return j;
    }
    return -1;
}

QuerySnapshot QueryView::apply(std::vector<DocumentDelta> deltas, Timestamp readTime)
{
    QuerySnapshot snapshot;
    snapshot.readTime = readTime;
    const auto byNew = [this](const DocumentDelta &a, const DocumentDelta &b) {
        return less(*a.after, *b.after);
    };

    if (m_sorted.isEmpty()) {
        // The first state (or one after an empty state): every document is new.
        std::vector<DocumentDelta> added;
        added.reserve(deltas.size());
        for (auto &d : deltas) {
            if (d.after)
                added.push_back(std::move(d));
        }
        // Mostly in order already: the stream sends a result in the query's order.
        if (!std::is_sorted(added.begin(), added.end(), byNew))
            std::sort(added.begin(), added.end(), byNew);
        m_sorted.reserve(static_cast<qsizetype>(added.size()));
        snapshot.changes.reserve(static_cast<qsizetype>(added.size()));
        for (auto &d : added) {
            // The size before the append is the new index, 0 for the first. The change copies the
            // document before the append moves it.
            snapshot.changes.append(
                { DocumentChange::Type::Added, *d.after, -1, static_cast<int>(m_sorted.size()) });
            m_sorted.append(std::move(*d.after));
        }
        snapshot.documents = m_sorted;
        return snapshot;
    }

    // Removals, then additions, then modifications, each in the query's order (a removal by
    // where the document stood); every index is the one of the list as the changes before it
    // left it.
    std::vector<DocumentDelta> removed;
    std::vector<DocumentDelta> added;
    std::vector<DocumentDelta> modified;
    for (auto &d : deltas) {
        if (d.before && !d.after)
            removed.push_back(std::move(d));
        else if (d.after && !d.before)
            added.push_back(std::move(d));
        else if (d.after)
            modified.push_back(std::move(d));
    }
    std::sort(
        removed.begin(), removed.end(), [this](const DocumentDelta &a, const DocumentDelta &b) {
            return less(*a.before, *b.before);
        });
    std::sort(added.begin(), added.end(), byNew);
    std::sort(modified.begin(), modified.end(), byNew);

    for (auto &d : removed) {
        // Looked up in the list as already shortened: removing b and d from a, b, c, d reports 1
        // and then 2.
        const qsizetype i = find(*d.before);
        if (i < 0)
            continue;
        snapshot.changes.append(
            { DocumentChange::Type::Removed, *d.before, static_cast<int>(i), -1 });
        m_sorted.removeAt(i);
    }
    for (auto &d : added) {
        // Earlier additions count: adding b and d to a, c reports 1 and then 3.
        const qsizetype at = insertionPoint(*d.after);
        m_sorted.insert(at, *d.after);
        snapshot.changes.append(
            { DocumentChange::Type::Added, *d.after, -1, static_cast<int>(at) });
    }
    for (auto &d : modified) {
        const qsizetype i = find(*d.before);
        if (i >= 0)
            m_sorted.removeAt(i);
        // Computed after the old version is out, so that it does not count itself. If a in a, b, c
        // now sorts last, it leaves index 0 and enters b, c at 2, reported as 0 to 2.
        const qsizetype at = insertionPoint(*d.after);
        m_sorted.insert(at, *d.after);
        // A document that was not in the list is reported as Added, with the -1 from find as its
        // old index.
        snapshot.changes.append(
            { i >= 0 ? DocumentChange::Type::Modified : DocumentChange::Type::Added, *d.after,
                static_cast<int>(i), static_cast<int>(at) });
    }
    // QList shares its data until one side changes, so later updates of m_sorted leave this
    // snapshot as it is.
    snapshot.documents = m_sorted;
    return snapshot;
}

} // namespace kestrane::firebase::detail
