#pragma once
// A query over one collection: conditions, order and limit; run once or followed live.

#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/field_path.h"
#include "firebase/firestore/listener_registration.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kestrane::firebase
{

namespace detail
{
class FirestoreClient;
}

class Query
{
public:
    enum class Operator {
        Equal, // ==
        NotEqual, // !=
        LessThan, // <
        LessThanOrEqual, // <=
        GreaterThan, // >
        GreaterThanOrEqual, // >=
        ArrayContains, // array-contains
        In, // in: the value is a non-empty list
        NotIn, // not-in: the value is a non-empty list
    };
    enum class Direction { Ascending, Descending };

    struct Filter {
        FieldPath field;
        Operator op = Operator::Equal;
        QVariant value;
    };
    struct Order {
        FieldPath field;
        Direction direction = Direction::Ascending;
        bool operator==(const Order &) const = default;
    };

    Query() = default;

    // Conditions combine with "and". A field given as text is a dotted path ("company.id").
    // Throws FirestoreException (invalid-argument) for a value the condition cannot take.
    Query where(const QString &field, Operator op, const QVariant &value) const;
    Query where(const FieldPath &field, Operator op, const QVariant &value) const;
    Query orderBy(const QString &field, Direction direction = Direction::Ascending) const;
    Query orderBy(const FieldPath &field, Direction direction = Direction::Ascending) const;
    // At most n documents (n > 0).
    Query limit(int n) const;

    // Runs the query once; the documents come in the query's order.
    QCoro::Task<QuerySnapshot> get() const;
    // Follows the query: first the full result, then one snapshot per change of it. Errors of
    // the query (a refusal, an invalid query) end the listener after onError.
    ListenerRegistration addSnapshotListener(
        QueryListener onNext, ErrorListener onError = {}) const;

    // The collection's path below the database ("projects/p1/clips").
    const QString &collectionPath() const { return m_collectionPath; }
    const QList<Filter> &filters() const { return m_filters; }
    const QList<Order> &orders() const { return m_orders; }
    std::optional<int> limitCount() const { return m_limit; }
    // The order the results come in: the requested orders, then every field of an inequality
    // condition not yet ordered by (in the order of their paths), then the document name, each
    // added one in the direction of the last requested order (ascending when none).
    QList<Order> effectiveOrder() const;

protected:
    Query(std::shared_ptr<detail::FirestoreClient> client, QString collectionPath);

    std::shared_ptr<detail::FirestoreClient> m_client;
    QString m_collectionPath;
    QList<Filter> m_filters;
    QList<Order> m_orders;
    std::optional<int> m_limit;
};

} // namespace kestrane::firebase
