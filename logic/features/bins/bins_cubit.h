#pragma once
// The live list of the shared bins of one project that one user may read.

#include "async/stream.h"
#include "features/bins/bin.h"
#include "repositories/bins_repository.h"
#include "state/closed_state.h"
#include "state/subscribed_cubit.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <variant>

namespace kestrane::bins
{

struct BinsState : state::ClosedState<BinsState> {
    using Initial = state::Initial;
    struct Empty {
        bool operator==(const Empty &) const = default;
    };
    struct Loaded {
        QList<Bin> bins; // never empty
        bool operator==(const Loaded &) const = default;
    };
    // The live query failed; the list cannot be shown.
    struct Failed {
        QString error;
        bool operator==(const Failed &) const = default;
    };

    using Variant = std::variant<Initial, Empty, Loaded, Failed>;
    Variant value;

    static BinsState initial() { return { {}, Initial {} }; }
    static BinsState empty() { return { {}, Empty {} }; }
    static BinsState loaded(QList<Bin> bins) { return { {}, Loaded { std::move(bins) } }; }
    static BinsState failed(QString error) { return { {}, Failed { std::move(error) } }; }

    // "BinsState.initial()", "BinsState.empty()", "BinsState.loaded(bins: […])",
    // "BinsState.failed(error: …)"
    QString toString() const;
    bool operator==(const BinsState &) const = default;
};

size_t qHash(const BinsState &state, size_t seed = 0);

class BinsCubit : public state::SubscribedCubit<BinsState>
{
    Q_OBJECT
public:
    // Starts following the bins at once.
    BinsCubit(QString projectId, QString userId, repositories::IBinsRepository &binsRepository);
    ~BinsCubit() override;

    const QString &projectId() const { return m_projectId; }
    const QString &userId() const { return m_userId; }

    // Subscribes to the live list (again, replacing the subscription).
    void fetchBins();

private:
    QString m_projectId;
    QString m_userId;
    repositories::IBinsRepository &m_repository;
};

} // namespace kestrane::bins
