/*
 * Turns the live query for one user's bins in one project into states that a view can show. The
 * constructor subscribes through fetchBins(), each delivered list becomes Empty or Loaded, and an
 * error is logged and becomes Failed with the same text. The subscription's handlers capture the
 * cubit, so the destructor ends it while the members still exist.
 */
#include "features/bins/bins_cubit.h"

#include "logging/logger.h"
#include "utils/loggers.h"
#include "async/error_text.h"

namespace kestrane::bins
{
namespace
{

logging::Logger &binsCubitLog()
{
    return utils::logger(utils::kBinsCubitLogger);
}

} // namespace

QString BinsState::toString() const
{
    return std::visit(
        [](const auto &s) -> QString {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Initial>)
                return QStringLiteral("BinsState.initial()");
            else if constexpr (std::is_same_v<S, Empty>)
                return QStringLiteral("BinsState.empty()");
            else if constexpr (std::is_same_v<S, Loaded>) {
                QStringList bins;
                for (const Bin &bin : s.bins)
                    bins.append(bin.toString());
                return QStringLiteral("BinsState.loaded(bins: [") + bins.join(QStringLiteral(", "))
                    + QStringLiteral("])");
            } else
                return QStringLiteral("BinsState.failed(error: ") + s.error + QLatin1Char(')');
        },
        value);
}

size_t qHash(const BinsState &state, size_t seed)
{
    // The index keeps Initial and Empty apart, which have no contents to hash. The leading :: is
    // needed because the qHash of this namespace hides the global one for plain integers.
    seed = ::qHash(state.value.index(), seed);
    if (const auto *loaded = state.as<BinsState::Loaded>())
        for (const Bin &bin : loaded->bins)
            seed = qHash(bin, seed);
    if (const auto *failed = state.as<BinsState::Failed>())
        seed = ::qHash(failed->error, seed);
    return seed;
}

BinsCubit::BinsCubit(
    QString projectId, QString userId, repositories::IBinsRepository &binsRepository)
    : state::SubscribedCubit<BinsState>(BinsState::initial())
    , m_projectId(std::move(projectId))
    , m_userId(std::move(userId))
    , m_repository(binsRepository)
{
    // Comes last because it reads the repository and both ids, which the initialisers above have
    // to set first.
    fetchBins();
}

BinsCubit::~BinsCubit()
{
    unfollow();
}

void BinsCubit::fetchBins()
{
    // A closed cubit takes no new subscription, so a late call does nothing.
    if (isClosed())
        return;
    follow(m_repository.getBinsOfProject(m_projectId, m_userId)
               .listen(
                   [this](const QList<Bin> &bins) {
                       // Choosing Empty here is what keeps the promise that Loaded never holds an
                       // empty list.
                       emit(bins.isEmpty() ? BinsState::empty() : BinsState::loaded(bins));
                   },
                   [this](std::exception_ptr error) {
                       const QString text = async::describeError(error).text;
                       binsCubitLog().severe(QStringLiteral("Could not read the bins of ") + m_projectId
                               + QStringLiteral(": ") + text,
                           error);
                       emit(BinsState::failed(text));
                   }));
}

} // namespace kestrane::bins
