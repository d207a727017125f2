/*
 * Builds queries as values: where(), orderBy() and limit() check their arguments, copy the query
 * and return the changed copy, so one base query can be refined in several ways. Bad input throws
 * while the query is built, before it reaches the client. effectiveOrder() works out the full sort
 * order from the conditions and requested orders. get() and addSnapshotListener() pass the query
 * on, and both refuse one that has no client.
 */
#include "firebase/firestore/query.h"

#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/internal/client.h"
#include "firebase/firestore/internal/listener.h"
#include "firebase/firestore/value.h"

#include <algorithm>
#include <cmath>

namespace kestrane::firebase
{

namespace
{

[[noreturn]] void invalid(const QString &message)
{
    throw FirestoreException(FirestoreException::Code::InvalidArgument, message);
}

FieldPath parseField(const QString &field)
{
    // Caught before dotted parsing so that the text form and FieldPath::documentId() are treated
    // alike in effectiveOrder().
    if (field == QLatin1String("__name__"))
        return FieldPath::documentId();
    return FieldPath::fromDotted(field);
}

// Picks the operators whose field effectiveOrder() must sort by; equality, array-contains and in
// add no order.
bool isInequality(Query::Operator op)
{
    switch (op) {
    case Query::Operator::NotEqual:
    case Query::Operator::LessThan:
    case Query::Operator::LessThanOrEqual:
    case Query::Operator::GreaterThan:
    case Query::Operator::GreaterThanOrEqual:
    case Query::Operator::NotIn:
        return true;
    default:
        return false;
    }
}

bool fieldLess(const FieldPath &a, const FieldPath &b)
{
    const auto &sa = a.segments();
    const auto &sb = b.segments();
    for (qsizetype i = 0; i < std::min(sa.size(), sb.size()); ++i) {
        const auto c = compareText(sa.at(i), sb.at(i));
        if (c != 0)
            return c < 0;
    }
    // When one path is a prefix of the other the shorter comes first: a before a.b.
    return sa.size() < sb.size();
}

} // namespace

Query::Query(std::shared_ptr<detail::FirestoreClient> client, QString collectionPath)
    : m_client(std::move(client))
    , m_collectionPath(std::move(collectionPath))
{
}

Query Query::where(const QString &field, Operator op, const QVariant &value) const
{
    return where(parseField(field), op, value);
}

Query Query::where(const FieldPath &field, Operator op, const QVariant &value) const
{
    if (field.isEmpty())
        invalid(QStringLiteral("A condition needs a field"));
    const auto kind = valueKind(value);
    if (!kind)
        invalid(QStringLiteral("A condition on %1 has a value the store cannot hold")
                    .arg(field.canonical()));
    const bool nullOrNaN
        = kind == ValueKind::Null || (kind == ValueKind::Double && std::isnan(value.toDouble()));
    // Checked before the list rule, so null with in is reported here.
    if (nullOrNaN && op != Operator::Equal && op != Operator::NotEqual)
        invalid(
            QStringLiteral("Null and NaN take only == and != (field %1)").arg(field.canonical()));
    if (op == Operator::In || op == Operator::NotIn) {
        // A list may be held as a QVariantList or a QStringList; it counts as empty only if both
        // readings are.
        if (kind != ValueKind::Array
            || (value.toList().isEmpty() && value.toStringList().isEmpty()))
            invalid(QStringLiteral("in and not-in take a non-empty list (field %1)")
                        .arg(field.canonical()));
    }
    Query q = *this;
    q.m_filters.append(Filter { field, op, value });
    return q;
}

Query Query::orderBy(const QString &field, Direction direction) const
{
    return orderBy(parseField(field), direction);
}

Query Query::orderBy(const FieldPath &field, Direction direction) const
{
    if (field.isEmpty())
        invalid(QStringLiteral("An order needs a field"));
    Query q = *this;
    q.m_orders.append(Order { field, direction });
    return q;
}

Query Query::limit(int n) const
{
    if (n <= 0)
        invalid(QStringLiteral("A limit must be positive (got %1)").arg(n));
    Query q = *this;
    // A later limit replaces the earlier one, while conditions and orders accumulate.
    q.m_limit = n;
    return q;
}

// Example: conditions a > 1 and b != 2 with b ordered descending give b, a, then the document
// name, all descending.
QList<Query::Order> Query::effectiveOrder() const
{
    QList<Order> order = m_orders;
    const Direction last = order.isEmpty() ? Direction::Ascending : order.last().direction;
    const auto ordered = [&order](const FieldPath &f) {
        return std::any_of(
            order.begin(), order.end(), [&f](const Order &o) { return o.field == f; });
    };
    QList<FieldPath> inequalities;
    for (const auto &f : m_filters) {
        const auto kind = valueKind(f.value);
        const bool unaryNot = f.op == Operator::NotEqual
            && (kind == ValueKind::Null
                || (kind == ValueKind::Double && std::isnan(f.value.toDouble())));
        // Two bounds on one field, such as n > 1 and n < 9, add n once. The document name is left
        // to the last step.
        if ((isInequality(f.op) || unaryNot) && !f.field.isDocumentId() && !ordered(f.field)
            && !inequalities.contains(f.field))
            inequalities.append(f.field);
    }
    std::sort(inequalities.begin(), inequalities.end(), fieldLess);
    for (const auto &f : inequalities)
        order.append(Order { f, last });
    // Names are unique within a collection, so ending on the name leaves no ties.
    if (!ordered(FieldPath::documentId()))
        order.append(Order { FieldPath::documentId(), last });
    return order;
}

QCoro::Task<QuerySnapshot> Query::get() const
{
    // In a coroutine this throw reaches the caller when the task is awaited, not at the call.
    if (!m_client)
        throw FirestoreException(FirestoreException::Code::FailedPrecondition,
            QStringLiteral("The query belongs to no client"));
    // The copy lives in the coroutine's frame and keeps the client alive while it is suspended.
    auto client = m_client;
    co_return co_await client->runQuery(*this);
}

ListenerRegistration Query::addSnapshotListener(QueryListener onNext, ErrorListener onError) const
{
    if (!m_client)
        throw FirestoreException(FirestoreException::Code::FailedPrecondition,
            QStringLiteral("The query belongs to no client"));
    auto listener
        = detail::Listener::forQuery(m_client, *this, std::move(onNext), std::move(onError));
    listener->start();
    // The handle owns the listener's life: a caller that discards it ends the listener at once.
    return ListenerRegistration(std::move(listener));
}

} // namespace kestrane::firebase
